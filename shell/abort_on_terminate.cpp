// The terminate handler of our programs: it ends the process at once. It takes
// the place of libstdc++'s default "verbose" handler, which would link the C++
// name demangler (about 77 KB) into every exe only to print a type name.
#include <cstdlib>

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
// Called when an exception escapes or noexcept is broken: no message, just the end.
// The name is libstdc++'s own, reserved on purpose: defining it keeps theirs out.
void __verbose_terminate_handler() { std::abort(); }  // NOLINT(bugprone-reserved-identifier)
}  // namespace __gnu_cxx
#endif
