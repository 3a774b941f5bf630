// Under AddressSanitizer only. Qt WebEngine's own library (Chromium inside it, not code of
// ours) frees some objects with a size other than the one they were made with, and
// AddressSanitizer stops the run at the first such new-delete-type-mismatch. Its
// suppression files cannot name that kind of report, and turning the check off would
// hide our own. So the sized operator delete is replaced here: a call made from that one
// library goes to the unsized delete, which has no size to compare; every other caller,
// our code included, keeps AddressSanitizer's sized delete and its check.
#if defined(__SANITIZE_ADDRESS__)

#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <new>

namespace {

using SizedDelete = void (*)(void*, std::size_t) noexcept;

bool inWebEngineLibrary(const void* code) {
  Dl_info info;
  if (dladdr(code, &info) == 0 || info.dli_fname == nullptr) return false;
  const char* slash = std::strrchr(info.dli_fname, '/');
  return std::strncmp(slash != nullptr ? slash + 1 : info.dli_fname, "libQt6WebEngineCore.so", 22) == 0;
}

}  // namespace

void operator delete(void* pointer, std::size_t size) noexcept {
  if (inWebEngineLibrary(__builtin_return_address(0))) {
    ::operator delete(pointer);
    return;
  }
  static const auto sanitizerDelete = reinterpret_cast<SizedDelete>(dlsym(RTLD_NEXT, "_ZdlPvm"));
  sanitizerDelete(pointer, size);
}

#endif
