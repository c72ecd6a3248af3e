#pragma once

#include <string>
#include <vector>

// Starting helper programs (dialogs, the desktop's URL opener) directly from
// an argument vector: no shell ever sees the arguments, so file names and
// messages need no quoting. The program is looked up on PATH.
namespace v::native {

// The program's exit status once it has ended, 128 plus the signal number
// when a signal ended it, or -1 when it could not be started. Standard input
// and standard error are /dev/null; standard output goes to *output (which is
// replaced) or to /dev/null when output is null.
int RunProgram(const std::string &program, const std::vector<std::string> &args,
               std::string *output = nullptr);

// Starts the program without waiting for it; a background thread collects
// its exit status. False when it could not be started.
bool StartProgram(const std::string &program, const std::vector<std::string> &args);

} // namespace v::native
