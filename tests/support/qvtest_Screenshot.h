#pragma once

// Screenshots of windows on the test X server: ImageMagick's grab of the
// screen cut to a window's rectangle, read as RGB, and the helper programs
// it needs run with their output captured.

#include <Poco/File.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/TemporaryFile.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <stb_image_write.h>

namespace qvtest {

// What a helper program wrote to its standard output, and its exit code.
inline std::pair<int, std::string> Capture(const std::string &command,
                                           const std::vector<std::string> &args) {
  Poco::Pipe out;
  Poco::ProcessHandle handle = Poco::Process::launch(command, args, nullptr, &out, nullptr);
  Poco::PipeInputStream stream(out);
  std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  return {handle.wait(), text};
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};

inline std::ostream &operator<<(std::ostream &out, const Rgb &p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// A screenshot of one window, read from ImageMagick's binary PPM output. The
// whole screen is taken and cut to the window's rectangle: the window's own
// drawable does not hold what the GL driver presented.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<unsigned char> bytes;

  bool Take(const std::string &window) {
    std::map<std::string, int> geometry;
    std::istringstream lines(Capture("xdotool", {"getwindowgeometry", "--shell", window}).second);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos)
        geometry[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
    Poco::TemporaryFile file;
    const std::string path = file.path() + ".ppm";
    Poco::TemporaryFile::registerForDeletion(path);
    const std::string crop = std::to_string(geometry["WIDTH"]) + "x" +
                             std::to_string(geometry["HEIGHT"]) + "+" +
                             std::to_string(geometry["X"]) + "+" + std::to_string(geometry["Y"]);
    if (Capture("import", {"-window", "root", "-crop", crop, "-depth", "8", "ppm:" + path}).first !=
        0)
      return false;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0)
      return false;
    bytes.resize(static_cast<std::size_t>(width) * height * 3);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return in.gcount() == static_cast<std::streamsize>(bytes.size());
  }
  // Writes the grab as <artifact folder>/<name>.png; the path, empty when
  // it could not be written.
  std::string SavePng(const std::string &name) const {
    const char *dir = std::getenv("QV_TEST_ARTIFACT_DIR");
    std::string folder = dir != nullptr && *dir != 0 ? dir : "test-artifacts";
    if (folder.back() != '/')
      folder += '/';
    Poco::File(folder).createDirectories();
    const std::string path = folder + name + ".png";
    return stbi_write_png(path.c_str(), width, height, 3, bytes.data(), width * 3) != 0 ? path : "";
  }
  // Rows counted from the top.
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {bytes[i], bytes[i + 1], bytes[i + 2]};
  }
};

inline bool Near(const Rgb &a, const Rgb &b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

} // namespace qvtest
