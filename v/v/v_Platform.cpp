/*
 * Holds the parts of Platform that make no operating system calls of their own. The two dialog
 * calls differ only in the save flag: each turns its filter into a FileDialogRequest and returns
 * the answer of RunFileDialog unchanged. The kernel version and locale parsers work on the string
 * they are given alone, and they answer unusable input with an empty string instead of an error.
 */
#include "v/v_Platform.h"

#include "v/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/Path.h>

#include <cctype>

namespace v {

Platform::FileDialogRequest Platform::MakeFileDialogRequest(const FileDialogFilter &filter,
                                                            bool save) {
  FileDialogRequest request;
  request.save = save;
  request.title = save ? "Save File" : "Open File";

  const std::string &folder = filter.defaultFolder;
  const std::string &name = filter.defaultFileName;
  if (!folder.empty()) {
    try {
      Poco::Path path(folder, Poco::Path::PATH_NATIVE);
      // Marks the last component as a folder, not a file name, which gives the trailing separator:
      // on Linux "/tmp/a" becomes "/tmp/a/", and with the name "b.frag" the result is
      // "/tmp/a/b.frag".
      path.makeDirectory();
      if (!name.empty()) {
        path.append(Poco::Path(name, Poco::Path::PATH_NATIVE));
      }
      request.startPath = path.toString();
    } catch (const Poco::Exception &e) {
      poco_warning(GetFrameworkLogger(), "File dialog: start path not usable: " + e.displayText());
      // Poco could not parse the path, so the pieces are joined as plain text and the dialog still
      // gets a starting point. A folder alone is passed on as it came, with no separator added.
      request.startPath = name.empty() ? folder : folder + "/" + name;
    }
  } else {
    request.startPath = name;
  }

  for (const auto &[extension, description] : filter.types) {
    request.patterns.push_back("*." + extension);
    // Stays open until a non-empty description is found: "", "Shader", "Text" gives "Shader".
    // Patterns are collected from every type regardless.
    if (save && request.description.empty()) {
      request.description = description;
    }
  }
  return request;
}

Platform::FileDialogAnswer Platform::OpenFileDialog(const FileDialogFilter &filter) {
  return RunFileDialog(MakeFileDialogRequest(filter, false));
}

Platform::FileDialogAnswer Platform::SaveFileDialog(const FileDialogFilter &filter) {
  return RunFileDialog(MakeFileDialogRequest(filter, true));
}

int Platform::GetArchBits() {
  // The pointer width of this build, not of the machine: a 32-bit program on a 64-bit system gets
  // 32.
  return static_cast<int>(sizeof(void *) * 8);
}

void Platform::SetInterfaceVisible(bool) {}

void Platform::PromptForReview() {
  poco_debug(GetFrameworkLogger(), "PromptForReview");
}

void Platform::Vibrate() {
  poco_debug(GetFrameworkLogger(), "Vibrate");
}

std::string Platform::ParseKernelVersion(const std::string &release) {
  std::size_t i = 0;
  // Shares i by reference, so each call carries on where the last one stopped. For
  // "6.1.0-18-amd64" the first call returns "6" and leaves i on the dot, and the second returns
  // "1". "6" and "6.x" both give "6".
  auto digits = [&] {
    const std::size_t start = i;
    while (i < release.size() && std::isdigit(static_cast<unsigned char>(release[i]))) {
      ++i;
    }
    return release.substr(start, i - start);
  };
  const std::string major = digits();
  if (major.empty()) {
    return {};
  }
  if (i < release.size() && release[i] == '.') {
    ++i;
    const std::string minor = digits();
    if (!minor.empty()) {
      return major + "." + minor;
    }
  }
  return major;
}

std::string Platform::LanguageCodeFromLocale(const std::string &name) {
  std::string code;
  for (char c : name) {
    // The cast keeps negative char values out of isalpha, where they are undefined. The check
    // against 128 limits letters to ASCII even if the C locale in force accepts more, so a UTF-8
    // multi-byte character ends the code.
    if (code.size() == 2 || !std::isalpha(static_cast<unsigned char>(c)) ||
        static_cast<unsigned char>(c) >= 128) {
      break;
    }
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return code;
}

} // namespace v
