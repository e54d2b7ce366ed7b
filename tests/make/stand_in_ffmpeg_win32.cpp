// A stand-in for ffmpeg.exe in the Windows check of quorrel-make's video: it reads the
// picture from its standard input and the sound from the second input's named pipe, both at
// once as ffmpeg does, and writes how many bytes each brought into the output file (the last
// argument), so the check can tell that every frame and every sample got through.
// Built by scripts/ci.d/76-make-windows.sh with MinGW; not part of any program.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

struct Input {
  HANDLE handle;
  unsigned long long bytes;  // read until the writer closed its end
};

DWORD WINAPI drain(void* parameter) {
  auto* input = static_cast<Input*>(parameter);
  static char buffer[1 << 16];
  DWORD got = 0;
  // Two readers share the buffer: only the counts matter.
  while (ReadFile(input->handle, buffer, sizeof buffer, &got, nullptr) && got > 0) input->bytes += got;
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The sound input is the second "-i"; the output the last argument.
  const wchar_t* soundPipe = nullptr;
  int inputs = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wcscmp(argv[i], L"-i") == 0 && ++inputs == 2) soundPipe = argv[i + 1];
  }
  if (soundPipe == nullptr || argc < 2) return 3;
  Input picture = {GetStdHandle(STD_INPUT_HANDLE), 0};
  Input sound = {CreateFileW(soundPipe, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), 0};
  if (sound.handle == INVALID_HANDLE_VALUE) return 4;
  HANDLE threads[2] = {CreateThread(nullptr, 0, drain, &picture, 0, nullptr),
                       CreateThread(nullptr, 0, drain, &sound, 0, nullptr)};
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  FILE* out = _wfopen(argv[argc - 1], L"wb");
  if (out == nullptr) return 5;
  std::fprintf(out, "picture %llu\nsound %llu\n", picture.bytes, sound.bytes);
  return std::fclose(out) == 0 ? 0 : 6;
}
