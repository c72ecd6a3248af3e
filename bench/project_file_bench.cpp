// Project files: the saved-state check (document text and its digest) on a
// typical and a large document, reading a large project's text, and saving
// and loading at two sizes. Each
// figure has a reference in the same run: the digest alone of a text of the
// same size, and compressing, writing, reading and inflating the same text
// without building or reading documents. The counters give the text and
// file sizes and their ratio.

#include "QVBuiltInResources.h"
#include "QVDocument.h"
#include "QVLoader.h"
#include "QVPass.h"
#include "QVShaderStage.h"

#include "v/v_Resource.h"
#include "v/v_XMLParser.h"

#include <benchmark/benchmark.h>

#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DigestEngine.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/MD5Engine.h>
#include <Poco/StreamCopier.h>
#include <Poco/TemporaryFile.h>

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Shader-like text of about `bytes` bytes, varied enough that it does not
// compress to nothing.
std::string SourceText(std::size_t bytes, int seed) {
  std::string text = "#version 330\nuniform float time;\nout vec4 color;\nvoid main() {\n";
  char line[160];
  for (int i = 0; text.size() < bytes; ++i) {
    std::snprintf(line, sizeof(line),
                  "  float v%d = sin(gl_FragCoord.x * %d.%d + time) * cos(%d.0 * v%d);\n", i,
                  (i * 7 + seed) % 97, i % 10, (i * 13 + seed) % 89, i > 0 ? i - 1 : 0);
    text += line;
  }
  text += "  color = vec4(1.0);\n}\n";
  return text;
}

// The default document with three more passes, whose fragment sources
// share `sourceBytes` between them.
std::unique_ptr<QVDocument> MakeDocument(std::size_t sourceBytes) {
  static const bool loaded = (QVBuiltInResources::Load(), true);
  (void)loaded;
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  for (int i = 0; i < 3; ++i) {
    document->AddRenderPass();
  }
  v::Resources &resources = v::Resources::GetInstance();
  int seed = 0;
  for (QVPass *pass : document->GetPasses()) {
    const std::string id = pass->GetShaderStage(v::ShaderStage::Fragment)->GetShaderId();
    resources.SetShaderSource(id, SourceText(sourceBytes / 4, ++seed), "GL3");
  }
  document->StoreSavedState();
  return document;
}

// A document whose project text is about `textBytes` long: the default
// passes' own sources count, the added fragment sources make up the rest.
std::unique_ptr<QVDocument> MakeDocumentOfText(std::size_t textBytes) {
  static const std::size_t base = QVLoader::WriteProjectXML(MakeDocument(0).get()).size();
  return MakeDocument(textBytes > base ? textBytes - base : 0);
}

std::string Md5(const std::string &text) {
  Poco::MD5Engine md5;
  md5.update(text);
  return Poco::DigestEngine::digestToHex(md5.digest());
}

void SetSizes(benchmark::State &state, std::size_t text, std::size_t file) {
  state.counters["text_bytes"] = static_cast<double>(text);
  if (file > 0) {
    state.counters["file_bytes"] = static_cast<double>(file);
    state.counters["compression"] = static_cast<double>(text) / static_cast<double>(file);
  }
}

// Saved-state check ---------------------------------------------------------------

void BM_IsModified(benchmark::State &state) {
  const auto document = MakeDocument(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(document->IsModified());
  }
  SetSizes(state, QVLoader::WriteDocumentXML(document.get()).size(), 0);
}

// Reference: the digest of a text of the same size, already built.
void BM_IsModified_DigestOnly(benchmark::State &state) {
  const auto document = MakeDocument(static_cast<std::size_t>(state.range(0)));
  const std::string text = QVLoader::WriteDocumentXML(document.get());
  for (auto _ : state) {
    benchmark::DoNotOptimize(Md5(text));
  }
  SetSizes(state, text.size(), 0);
}

// 40 KB of sources in four passes (a typical project), and 1 MB.
BENCHMARK(BM_IsModified)->Arg(40 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsModified_DigestOnly)->Arg(40 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// Saving and loading (project texts of about 100 KB and 5 MB)
// --------------------------------------------------------------

struct TempFile {
  std::string path = Poco::TemporaryFile::tempName() + ".qvproj";
  ~TempFile() {
    try {
      Poco::File(path).remove();
    } catch (...) {
    }
  }
};

void BM_Save(benchmark::State &state) {
  const auto document = MakeDocumentOfText(static_cast<std::size_t>(state.range(0)));
  TempFile file;
  for (auto _ : state) {
    if (!QVLoader::Save(document.get(), file.path)) {
      state.SkipWithError("save failed");
      break;
    }
  }
  SetSizes(state, QVLoader::WriteProjectXML(document.get()).size(),
           static_cast<std::size_t>(Poco::File(file.path).getSize()));
}

void BM_Load(benchmark::State &state) {
  const auto document = MakeDocumentOfText(static_cast<std::size_t>(state.range(0)));
  TempFile file;
  QVLoader::Save(document.get(), file.path);
  for (auto _ : state) {
    auto documents = QVLoader::Load(file.path);
    if (documents.size() != 1) {
      state.SkipWithError("load failed");
      break;
    }
    delete documents[0];
  }
  SetSizes(state, QVLoader::WriteProjectXML(document.get()).size(),
           static_cast<std::size_t>(Poco::File(file.path).getSize()));
}

// Reference for both: the same text compressed and written, then read and
// inflated, with no document built or read.
void BM_SaveLoad_ContainerOnly(benchmark::State &state) {
  const auto document = MakeDocumentOfText(static_cast<std::size_t>(state.range(0)));
  const std::string text = QVLoader::WriteProjectXML(document.get());
  TempFile file;
  std::size_t fileBytes = 0;
  for (auto _ : state) {
    uLongf size = compressBound(text.size());
    std::string compressed(size, '\0');
    compress2(reinterpret_cast<Bytef *>(compressed.data()), &size,
              reinterpret_cast<const Bytef *>(text.data()), text.size(), Z_DEFAULT_COMPRESSION);
    compressed.resize(size);
    {
      Poco::FileOutputStream out(file.path, std::ios::binary | std::ios::trunc);
      out.write(compressed.data(), static_cast<std::streamsize>(compressed.size()));
    }
    std::string read;
    {
      Poco::FileInputStream in(file.path, std::ios::binary);
      Poco::StreamCopier::copyToString(in, read);
    }
    std::string inflated(text.size(), '\0');
    uLongf inflatedSize = inflated.size();
    uncompress(reinterpret_cast<Bytef *>(inflated.data()), &inflatedSize,
               reinterpret_cast<const Bytef *>(read.data()), read.size());
    benchmark::DoNotOptimize(inflated);
    fileBytes = read.size();
  }
  SetSizes(state, text.size(), fileBytes);
}

// Reading the text of a large project (no file, no inflating): the whole
// reader per MiB, against parsing the same text alone, with the parser the
// reader uses and with Poco's DOM parser.
void BM_LoadString(benchmark::State &state) {
  const auto document = MakeDocumentOfText(static_cast<std::size_t>(state.range(0)));
  const std::string text = QVLoader::WriteProjectXML(document.get());
  for (auto _ : state) {
    auto documents = QVLoader::LoadString(text);
    if (documents.size() != 1) {
      state.SkipWithError("load failed");
      break;
    }
    delete documents[0];
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  SetSizes(state, text.size(), 0);
}

void BM_LoadString_ParseOnly(benchmark::State &state) {
  const auto document = MakeDocumentOfText(static_cast<std::size_t>(state.range(0)));
  const std::string text = QVLoader::WriteProjectXML(document.get());
  for (auto _ : state) {
    v::XMLParser parser;
    benchmark::DoNotOptimize(parser.Parse(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  SetSizes(state, text.size(), 0);
}

void BM_LoadString_PocoDOMParser(benchmark::State &state) {
  const auto document = MakeDocumentOfText(static_cast<std::size_t>(state.range(0)));
  const std::string text = QVLoader::WriteProjectXML(document.get());
  for (auto _ : state) {
    Poco::XML::DOMParser parser;
    benchmark::DoNotOptimize(parser.parseMemory(text.data(), text.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  SetSizes(state, text.size(), 0);
}

BENCHMARK(BM_LoadString)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadString_ParseOnly)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadString_PocoDOMParser)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Save)->Arg(100 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(100 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLoad_ContainerOnly)->Arg(100 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

} // namespace
