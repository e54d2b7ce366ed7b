// The encoder's child process on Windows: ffmpeg.exe from the PATH, the picture on its standard
// input and the sound through a named pipe it opens by name, since a Windows child inherits no
// numbered descriptors beyond the three standard ones.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/wide_text_win32.h"
#include "tools/video/video_encoder.h"

namespace {

// One command-line argument quoted the way CommandLineToArgvW and the C runtime split them.
std::wstring quotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted(L"\"");
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped; elsewhere they stand.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

bool writeAll(HANDLE handle, const uint8_t* bytes, size_t byteCount) {
  while (byteCount > 0) {
    const DWORD want = static_cast<DWORD>(byteCount < (1u << 30) ? byteCount : (1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes, want, &written, nullptr) || written == 0) return false;
    bytes += written;
    byteCount -= written;
  }
  return true;
}

// The same through a handle opened for overlapped use, each write waited for.
bool writeAllOverlapped(HANDLE handle, HANDLE event, const uint8_t* bytes, size_t byteCount) {
  while (byteCount > 0) {
    const DWORD want = static_cast<DWORD>(byteCount < (1u << 30) ? byteCount : (1u << 30));
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event;
    DWORD written = 0;
    if (!WriteFile(handle, bytes, want, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING) return false;
    if (!GetOverlappedResult(handle, &overlapped, &written, TRUE) || written == 0) return false;
    bytes += written;
    byteCount -= written;
  }
  return true;
}

void closeQuietly(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

std::wstring soundPipeName() {
  static std::atomic<unsigned> made{0};
  wchar_t name[96];
  _snwprintf(name, sizeof name / sizeof name[0], L"\\\\.\\pipe\\quorrel-sound-%lu-%u", GetCurrentProcessId(),
             made.fetch_add(1));
  return name;
}

}  // namespace

struct FfmpegEncoder::Child {
  std::wstring soundPipeName = ::soundPipeName();
  PROCESS_INFORMATION process = {};
  HANDLE picturePipe = nullptr;
  HANDLE soundPipe = nullptr;   // the named pipe's server end, opened for overlapped use
  HANDLE soundEvent = nullptr;  // signalled when an overlapped step on the sound pipe ends
  bool soundConnected = false;  // ffmpeg has opened the sound pipe
  HANDLE errors = nullptr;      // ffmpeg's standard error: a temporary file, read on failure
};

FfmpegEncoder::FfmpegEncoder() : child_(std::make_unique<Child>()) {}

FfmpegEncoder::~FfmpegEncoder() { stop(); }

bool FfmpegEncoder::installed() {
  wchar_t found[MAX_PATH];
  return SearchPathW(nullptr, L"ffmpeg.exe", nullptr, MAX_PATH, found, nullptr) > 0;
}

const char* FfmpegEncoder::missingAdvice() {
  return "ffmpeg.exe is needed for a video and is not on the PATH; put the folder holding it on the PATH";
}

std::string FfmpegEncoder::soundInput() const {
  return base::utf8FromWide(child_->soundPipeName);
}

base::Status FfmpegEncoder::start(const std::vector<std::string>& arguments) {
  stop();
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  // 1. The picture pipe: the child's end inherited, ours not.
  HANDLE pictureRead = nullptr;
  if (!CreatePipe(&pictureRead, &child_->picturePipe, &inherited, 1 << 20)) {
    return base::refuse("cannot make a pipe to ffmpeg: " + base::systemMessage(GetLastError()));
  }
  SetHandleInformation(child_->picturePipe, HANDLE_FLAG_INHERIT, 0);
  // 2. The sound pipe, made before ffmpeg starts so it finds it when it opens its inputs.
  child_->soundPipe = CreateNamedPipeW(child_->soundPipeName.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 20, 0, 0, nullptr);
  if (child_->soundPipe == INVALID_HANDLE_VALUE) {
    child_->soundPipe = nullptr;
    closeQuietly(pictureRead);
    return base::refuse("cannot make the sound pipe to ffmpeg: " + base::systemMessage(GetLastError()));
  }
  child_->soundEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // 3. ffmpeg's complaints to a temporary file that goes when closed.
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) > 0 && GetTempFileNameW(folder, L"qvf", 0, name) != 0) {
    child_->errors = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (child_->errors == INVALID_HANDLE_VALUE) child_->errors = nullptr;
  }
  // 4. ffmpeg itself.
  std::wstring commandLine;
  for (const std::string& argument : arguments) {
    if (!commandLine.empty()) commandLine.push_back(L' ');
    commandLine.append(quotedArgument(base::wideFromUtf8(argument)));
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = pictureRead;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = child_->errors != nullptr ? child_->errors : GetStdHandle(STD_ERROR_HANDLE);
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &startup, &child_->process);
  const DWORD error = GetLastError();
  closeQuietly(pictureRead);
  if (!started) {
    child_->process = {};
    stop();
    return base::refuse("cannot start ffmpeg.exe: " + base::systemMessage(error));
  }
  closeQuietly(child_->process.hThread);
  return {};
}

bool FfmpegEncoder::writeFrame(const uint8_t* pixels, size_t byteCount) {
  return child_->picturePipe != nullptr && writeAll(child_->picturePipe, pixels, byteCount);
}

bool FfmpegEncoder::writeSound(const uint8_t* bytes, size_t byteCount) {
  if (child_->soundPipe == nullptr) return false;
  if (!child_->soundConnected) {
    // Waits for ffmpeg to open the pipe (it may have done so already), or to end without.
    OVERLAPPED overlapped = {};
    overlapped.hEvent = child_->soundEvent;
    if (ConnectNamedPipe(child_->soundPipe, &overlapped) || GetLastError() == ERROR_PIPE_CONNECTED) {
      child_->soundConnected = true;
    } else if (GetLastError() == ERROR_IO_PENDING) {
      const HANDLE waited[] = {child_->soundEvent, child_->process.hProcess};
      DWORD done = 0;
      child_->soundConnected = WaitForMultipleObjects(2, waited, FALSE, INFINITE) == WAIT_OBJECT_0 &&
                               GetOverlappedResult(child_->soundPipe, &overlapped, &done, FALSE);
      if (!child_->soundConnected) {
        CancelIo(child_->soundPipe);
        GetOverlappedResult(child_->soundPipe, &overlapped, &done, TRUE);
      }
    }
    if (!child_->soundConnected) return false;
  }
  return writeAllOverlapped(child_->soundPipe, child_->soundEvent, bytes, byteCount);
}

void FfmpegEncoder::closeSound() {
  if (child_->soundPipe != nullptr && child_->soundConnected) FlushFileBuffers(child_->soundPipe);
  closeQuietly(child_->soundPipe);
}

void FfmpegEncoder::closePicture() { closeQuietly(child_->picturePipe); }

base::Result<std::string> FfmpegEncoder::finish() {
  closeQuietly(child_->picturePipe);
  closeSound();
  if (child_->process.hProcess == nullptr) return base::refuse("ffmpeg is not running");
  WaitForSingleObject(child_->process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(child_->process.hProcess, &status);
  closeQuietly(child_->process.hProcess);
  std::string said;
  if (child_->errors != nullptr && SetFilePointer(child_->errors, 0, nullptr, FILE_BEGIN) == 0) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(child_->errors, buffer, sizeof buffer, &got, nullptr) && got > 0) said.append(buffer, got);
  }
  closeQuietly(child_->errors);
  if (status == 0) return ffmpegCause(said);
  return base::refuse(ffmpegFailure(said));
}

void FfmpegEncoder::stop() {
  closeQuietly(child_->picturePipe);
  closeQuietly(child_->soundPipe);
  child_->soundConnected = false;
  if (child_->process.hProcess != nullptr) {
    TerminateProcess(child_->process.hProcess, 1);
    WaitForSingleObject(child_->process.hProcess, INFINITE);
    closeQuietly(child_->process.hProcess);
  }
  closeQuietly(child_->process.hThread);
  closeQuietly(child_->errors);
  closeQuietly(child_->soundEvent);
}

ChildProcess FfmpegEncoder::process() const { return reinterpret_cast<ChildProcess>(child_->process.hProcess); }

int64_t encodedFileBytes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(base::wideFromUtf8(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  return static_cast<int64_t>((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

int64_t countVideoFrames(const std::string& path) {
  wchar_t found[MAX_PATH];
  if (SearchPathW(nullptr, L"ffprobe.exe", nullptr, MAX_PATH, found, nullptr) == 0) return -1;
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return -1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  // Counting packets reads the container only, no decoding.
  std::wstring commandLine = L"ffprobe.exe -v error -select_streams v:0 -count_packets -show_entries "
                             L"stream=nb_read_packets -of csv=p=0 ";
  commandLine.append(quotedArgument(base::wideFromUtf8(path)));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = writeEnd;
  startup.hStdError = nullptr;
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(found, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &startup, &process);
  closeQuietly(writeEnd);
  std::string said;
  if (started) {
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) said.append(buffer, got);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  closeQuietly(readEnd);
  if (!started) return -1;
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  closeQuietly(process.hProcess);
  closeQuietly(process.hThread);
  if (status != 0) return -2;
  char* end = nullptr;
  const long long count = std::strtoll(said.c_str(), &end, 10);
  return end != said.c_str() ? count : -2;
}

struct EncoderThread::Running {
  HANDLE thread = nullptr;
};

namespace {

DWORD WINAPI runWork(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return 0;
}

}  // namespace

EncoderThread::EncoderThread(std::function<void()> work)
    : work_(std::move(work)), running_(std::make_unique<Running>()) {
  // Without a thread no sound is written, and the export fails for want of it.
  running_->thread = CreateThread(nullptr, 0, runWork, &work_, 0, nullptr);
}

EncoderThread::~EncoderThread() { join(); }

void EncoderThread::join() {
  if (running_->thread == nullptr) return;
  WaitForSingleObject(running_->thread, INFINITE);
  CloseHandle(running_->thread);
  running_->thread = nullptr;
}
