// The application object's part in the sample projects: choosing a
// catalogue row and opening a sample.

#include "Quorvane.h"

#include "QVDocument.h"
#include "QVLoader.h"
#include "QVStockMenuNotification.h"
#include "QVStockProjects.h"

#include "v/v_Platform.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/InflatingStream.h>
#include <Poco/MemoryStream.h>
#include <Poco/StreamCopier.h>

#include <string>
#include <vector>

namespace {

// Only web pages leave the program through a catalogue row: any other
// scheme (file:, a desktop entry, a command handler) would let one changed
// row start something on the user's machine.
bool IsWebAddress(const std::string &address) {
  return address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
}

} // namespace

void Quorvane::OnStockMenu(QVStockMenuNotification *notification) {
  if (notification == nullptr || IsStockSeparator(notification->file)) {
    return;
  }
  const std::string &file = notification->file;
  if (IsStockLink(file)) {
    if (IsWebAddress(file)) {
      v::Platform::OpenURL(file);
    } else {
      poco_warning(mLogger, Poco::format("OnStockMenu: not a web address: '%s'", file));
    }
    return;
  }
  // A modified project is not replaced without the save question.
  ConfirmIfModified(4, file);
}

void Quorvane::LoadStock(const std::string &file) {
  poco_debug(mLogger, Poco::format("LoadStock: '%s'...", file));
  const StockProjectBlock block = GetStockProjectData(file);
  if (block.data != nullptr && block.size != 0) {
    std::string text;
    try {
      Poco::MemoryInputStream compressed(reinterpret_cast<const char *>(block.data), block.size);
      Poco::InflatingInputStream inflater(compressed, Poco::InflatingStreamBuf::STREAM_ZLIB);
      Poco::StreamCopier::copyToString(inflater, text);
    } catch (const Poco::Exception &e) {
      poco_error(mLogger, Poco::format("LoadStock: '%s' does not inflate (%s)", file,
                                       e.displayText()));
      text.clear();
    }
    std::vector<QVDocument *> documents = QVLoader::LoadString(text);
    if (!documents.empty()) {
      QVDocument *document = documents.front();
      // A sample holds one document; should one ever hold more, only the
      // first is opened and the rest are not leaked.
      for (std::size_t i = 1; i < documents.size(); ++i)
        delete documents[i];
      // A freshly opened sample counts as unmodified.
      document->StoreSavedState(false);
      OpenDocument(document);
      PostCommentsDialog(*document);
    }
  }
  UpdateWindowTitle();
}
