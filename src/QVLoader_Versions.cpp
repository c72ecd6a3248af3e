// Project files of versions 1 to 3. Their readers are not there yet: such a
// file loads nothing, with a log line saying why.

#include "QVLoader.h"

#include "v/v_Log.h"

#include <Poco/Format.h>

namespace {

QVDocument *NotRead(int version) {
  poco_information(v::GetFrameworkLogger(),
                   Poco::format("QVLoader: Version %d project files can't be read yet.", version));
  return nullptr;
}

} // namespace

QVDocument *QVLoader::LoadVersion3(const Poco::XML::Document &xml) {
  (void)xml;
  return NotRead(3);
}

QVDocument *QVLoader::LoadVersion2(const Poco::XML::Document &xml) {
  (void)xml;
  return NotRead(2);
}
