// Parameter lists in project files: writing and reading a list of 1000
// parameters, once cycling through every parameter class and once through
// the constants only, and what such a list adds to the saved-state check
// (IsModified, which digests the whole document text). References in the
// same run: the MD5 digest of the written list text (the least any use of
// that text costs), parsing that text into a DOM without reading it, and
// IsModified of the default document without the list.

#include "QVBuiltInResources.h"
#include "QVDocument.h"
#include "QVLoader.h"
#include "QVParameter.h"
#include "QVParameterFactory.h"

#include <benchmark/benchmark.h>

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum Mix { EVERY_CLASS = 0, CONSTANTS = 1 };

// The kinds a list cycles through.
std::vector<QVParameterKind::Type> Kinds(Mix mix) {
  std::vector<QVParameterKind::Type> kinds;
  for (QVParameterKind::Type kind = mix == CONSTANTS ? 25 : 0; kind <= (mix == CONSTANTS ? 36 : 40);
       ++kind) {
    if (kind != 6 && kind != 7 && kind != 8 && kind != 38) {
      kinds.push_back(kind);
    }
  }
  return kinds;
}

// The default document with `count` more parameters in its own list.
std::unique_ptr<QVDocument> MakeDocument(std::size_t count, Mix mix) {
  static const bool loaded = (QVBuiltInResources::Load(), true);
  (void)loaded;
  std::unique_ptr<QVDocument> document(QVDocument::CreateDefault());
  const std::vector<QVParameterKind::Type> kinds = Kinds(mix);
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "p";
    name += std::to_string(i);
    if (QVParameter *parameter = CreateParameterOfKind(kinds[i % kinds.size()], name, name,
                                                       document.get(), document->GetPass(0))) {
      document->AddParameter(parameter);
    }
  }
  document->StoreSavedState();
  return document;
}

std::string WriteList(const QVDocument &document) {
  std::ostringstream out;
  QVLoader::WriteParameters(&document, true, document.GetParameters(), out, "");
  return out.str();
}

std::string Md5(const std::string &text) {
  Poco::MD5Engine md5;
  md5.update(text);
  return Poco::DigestEngine::digestToHex(md5.digest());
}

Mix MixOf(const benchmark::State &state) {
  return static_cast<Mix>(state.range(1));
}

void SetCounters(benchmark::State &state, const std::string &text) {
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["params/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// Writing and reading -----------------------------------------------------------

void BM_WriteParameters(benchmark::State &state) {
  const auto document = MakeDocument(static_cast<std::size_t>(state.range(0)), MixOf(state));
  std::string text;
  for (auto _ : state) {
    text = WriteList(*document);
    benchmark::DoNotOptimize(text);
  }
  SetCounters(state, text);
}

// Reference: the digest of the same text.
void BM_WriteParameters_DigestOnly(benchmark::State &state) {
  const auto document = MakeDocument(static_cast<std::size_t>(state.range(0)), MixOf(state));
  const std::string text = WriteList(*document);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Md5(text));
  }
  SetCounters(state, text);
}

// From a parsed "params" element to a list of new parameters, deleted
// outside the timing.
void BM_ReadParameters(benchmark::State &state) {
  const auto document = MakeDocument(static_cast<std::size_t>(state.range(0)), MixOf(state));
  const std::string text = WriteList(*document);
  Poco::XML::DOMParser parser;
  Poco::AutoPtr<Poco::XML::Document> xml = parser.parseString(text);
  for (auto _ : state) {
    std::vector<QVParameter *> list;
    bool expanded = false;
    QVLoader::ReadParameters(document.get(), document->GetPass(0), expanded, list,
                             xml->documentElement());
    state.PauseTiming();
    if (list.size() != document->GetParameters().size()) {
      state.SkipWithError("the list did not read back whole");
    }
    for (QVParameter *parameter : list) {
      delete parameter;
    }
    state.ResumeTiming();
  }
  SetCounters(state, text);
}

// Reference: parsing the same text into a DOM, which every load does first.
void BM_ReadParameters_ParseOnly(benchmark::State &state) {
  const auto document = MakeDocument(static_cast<std::size_t>(state.range(0)), MixOf(state));
  const std::string text = WriteList(*document);
  for (auto _ : state) {
    Poco::XML::DOMParser parser;
    Poco::AutoPtr<Poco::XML::Document> xml = parser.parseString(text);
    benchmark::DoNotOptimize(xml.get());
  }
  SetCounters(state, text);
}

// Arguments: the number of parameters and the mix.
void ListSizes(benchmark::internal::Benchmark *b) {
  b->Args({1000, EVERY_CLASS})->Args({1000, CONSTANTS})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_WriteParameters)->Apply(ListSizes);
BENCHMARK(BM_WriteParameters_DigestOnly)->Apply(ListSizes);
BENCHMARK(BM_ReadParameters)->Apply(ListSizes);
BENCHMARK(BM_ReadParameters_ParseOnly)->Apply(ListSizes);

// Share of the saved-state check --------------------------------------------------

// IsModified of the default document with the list; with 0 parameters this
// is the reference, the default document alone.
void BM_IsModifiedWithParameters(benchmark::State &state) {
  const auto document = MakeDocument(static_cast<std::size_t>(state.range(0)), MixOf(state));
  for (auto _ : state) {
    benchmark::DoNotOptimize(document->IsModified());
  }
  state.counters["text_bytes"] =
      static_cast<double>(QVLoader::WriteDocumentXML(document.get()).size());
}

BENCHMARK(BM_IsModifiedWithParameters)
    ->Args({0, EVERY_CLASS})
    ->Args({1000, EVERY_CLASS})
    ->Args({1000, CONSTANTS})
    ->Unit(benchmark::kMicrosecond);

} // namespace
