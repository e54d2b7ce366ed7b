// GoogleTest can stream its results to a socket (--gtest_stream_result_to), for which it
// resolves a host name; a statically linked glibc program that calls the resolver warns at
// every link. The statically linked cross builds' tests never stream, so the resolver is
// replaced here (the link wraps getaddrinfo and freeaddrinfo) by one that finds no host.
#include <netdb.h>

extern "C" int __wrap_getaddrinfo(const char*, const char*, const addrinfo*, addrinfo** result) {
  *result = nullptr;
  return EAI_FAIL;
}

extern "C" void __wrap_freeaddrinfo(addrinfo*) {}
