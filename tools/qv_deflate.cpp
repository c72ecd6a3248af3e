// qv_deflate IN OUT: writes the file IN to OUT as one zlib stream, for texts
// the program embeds compressed (see data/CMakeLists.txt).
#include <Poco/DeflatingStream.h>
#include <Poco/StreamCopier.h>

#include <fstream>
#include <iostream>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: qv_deflate IN OUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "qv_deflate: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  {
    Poco::DeflatingOutputStream deflate(out, Poco::DeflatingStreamBuf::STREAM_ZLIB, 9);
    Poco::StreamCopier::copyStream(in, deflate);
    deflate.close();
  }
  out.close();
  if (!out) {
    std::cerr << "qv_deflate: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
