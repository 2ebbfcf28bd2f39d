// What the program prints when an exception escapes or a noexcept function
// throws: one line on standard error (the exception's what(), when it has
// one), then abort(), whose SIGABRT gives the terminal back as any fatal
// signal does.
//
// Linking this file also takes the place of the C++ library's verbose
// handler, which names the exception's type through the demangler: about
// 50 kB of code that every node of a static door would map.
#pragma once

namespace platform {

[[noreturn]] void PlainTerminate() noexcept;

// Makes PlainTerminate the terminate handler (it already is from the start
// of a program that calls this anywhere).
void InstallPlainTerminate();

}  // namespace platform
