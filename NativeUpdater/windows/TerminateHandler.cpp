// The handler std::terminate calls, in place of libstdc++'s default one.
//
// Its default prints the type of the exception that ended the program, demangled, through
// printf: that brings the demangler and the runtime's printf and floating-point formatting
// into the static exe, nearly a quarter of it. The run catches every exception itself and
// tells the user; what still reaches std::terminate (an exception out of a destructor or a
// noexcept function) ends the process as it would with the quiet handler.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
