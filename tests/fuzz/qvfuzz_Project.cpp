#include "qvfuzz_Support.h"
#include "qvfuzz_Targets.h"

#include "QVDocument.h"
#include "QVLoader.h"
#include "Quorvane.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qvfuzz {

namespace {

using Documents = std::vector<std::unique_ptr<QVDocument>>;

Documents Own(const std::vector<QVDocument *> &documents) {
  Documents owned;
  for (QVDocument *document : documents) {
    owned.emplace_back(document);
  }
  return owned;
}

// The document text of what the project text of a document reads back as.
std::string SavedAndReadBack(const QVDocument *document) {
  Documents again = Own(QVLoader::LoadString(QVLoader::WriteProjectXML(document)));
  if (again.size() != 1) {
    Fail("a saved document does not read back as one document:\n" +
         QVLoader::WriteDocumentXML(document));
  }
  return QVLoader::WriteDocumentXML(again.front().get());
}

// The application with one document open, as a user has it when a file
// comes in; its text is what every load must leave alone.
struct ProjectWorld {
  ProjectWorld() : app(Application()) {
    app.SetRenderer("GL3");
    file = std::string(getenv("HOME")) + "input.qvproj";
    open = QVDocument::CreateDefault();
    app.AddDocument(open);
    openText = QVLoader::WriteDocumentXML(open);
  }
  // Files name the back-end they were written with; these let a load
  // switch to it.
  FakeBackEnd gl2{"GL2", 120};
  FakeBackEnd gl3{"GL3", 330};
  Quorvane &app;
  QVDocument *open = nullptr; // the application's
  std::string openText;
  std::string file;
};

ProjectWorld &World() {
  static ProjectWorld world;
  return world;
}

} // namespace

void SetUpProject() {
  World();
}

int Project(const std::uint8_t *data, std::size_t size) {
  ProjectWorld &world = World();
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const std::string renderer = world.app.GetRendererName();
  // The selected tab of the application's parameter panel is stored in
  // every project file and restored by each load, and every document's text
  // holds it: application state, put back before the open document is
  // compared.
  const std::int32_t panel = world.app.GetSelectedDialbayPanelIndex();

  Documents documents;
  if (!bytes.empty() && bytes[0] == 'x') {
    WriteFile(world.file, bytes.data(), bytes.size());
    documents = Own(QVLoader::Load(world.file));
  } else {
    documents = Own(QVLoader::LoadString(bytes));
  }

  // Each document read saves to a text that reads back to the same text.
  for (const auto &document : documents) {
    if (document->IsModified()) {
      Fail("a document counts as modified right after loading");
    }
    const std::string text = QVLoader::WriteDocumentXML(document.get());
    const std::string reread = SavedAndReadBack(document.get());
    if (reread != text) {
      Fail("a saved document reads back otherwise:\n" + text + "\nread back:\n" + reread);
    }
  }
  documents.clear();
  // Deletions of passes and stages are delayed to the next event delivery.
  world.app.DispatchEvents();

  world.app.SetSelectedDialbayPanelIndex(panel);
  if (const std::string now = QVLoader::WriteDocumentXML(world.open); now != world.openText) {
    const auto at = static_cast<std::size_t>(
        std::mismatch(now.begin(), now.end(), world.openText.begin(), world.openText.end()).first -
        now.begin());
    const std::size_t from = at < 200 ? 0 : at - 200;
    Fail("loading changed the document already open; it was:\n" +
         world.openText.substr(from, 400) + "\nand is:\n" + now.substr(from, 400));
  }
  // A file written with another back-end switches to it; switch back, so
  // that each input starts from the same state.
  if (world.app.GetRendererName() != renderer) {
    world.app.SetRenderer(renderer);
  }
  return 0;
}

} // namespace qvfuzz
