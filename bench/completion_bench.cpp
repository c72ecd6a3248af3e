// Word completion per keystroke: CodeCompletion::Complete on the GL word
// list for one- and two-letter prefixes, and the text area's
// UpdateCompletions refilling its menu with 30 suggestions.
//
// References in the same run:
//   BM_ReferenceScanWordList   the same GL words in a plain vector, every one
//                              tested with starts_with and the matches
//                              appended: what a completion without a trie does
//   BM_ReferenceMenuFill30     a bare menu emptied and given 30 items: the
//                              least any refill of the menu costs
// Ratios: BM_CodeCompletionComplete / BM_ReferenceScanWordList for the same
// prefix, BM_TextAreaUpdateCompletions30 / BM_ReferenceMenuFill30.

#include "v/v_CodeCompletion.h"
#include "v/v_GUIMenu.h"
#include "v/v_GUITextArea.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char *const kPrefixes[] = {"t", "te", "s", "sa", "g", "gl"};

// The prefix of the benchmark's argument, shown in its label.
const std::string &Prefix(benchmark::State &state) {
  static std::vector<std::string> prefixes(std::begin(kPrefixes), std::end(kPrefixes));
  const std::string &prefix = prefixes[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(prefix);
  return prefix;
}

void PrefixArgs(benchmark::internal::Benchmark *b) {
  for (int i = 0; i < static_cast<int>(std::size(kPrefixes)); ++i)
    b->Arg(i);
  b->ArgName("prefix");
}

void BM_CodeCompletionComplete(benchmark::State &state) {
  const auto gl = v::CodeCompletion::Create("GL");
  const std::string &prefix = Prefix(state);
  std::vector<std::string> out;
  for (auto _ : state) {
    out.clear();
    gl->Complete(prefix, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["words"] = static_cast<double>(out.size());
}
BENCHMARK(BM_CodeCompletionComplete)->Apply(PrefixArgs);

void BM_ReferenceScanWordList(benchmark::State &state) {
  // The list's words as the trie holds them, in a vector.
  const auto gl = v::CodeCompletion::Create("GL");
  std::vector<std::string> words;
  gl->Complete("", words);
  const std::string &prefix = Prefix(state);
  std::vector<std::string> out;
  for (auto _ : state) {
    out.clear();
    for (const std::string &word : words)
      if (word.starts_with(prefix))
        out.push_back(word);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["words"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ReferenceScanWordList)->Apply(PrefixArgs);

// 30 words beginning with "fx" beside the GL list.
std::unique_ptr<v::CodeCompletion> MakeSource30() {
  auto source = v::CodeCompletion::Create("GL");
  for (int i = 0; i < 30; ++i)
    source->AddWord("fxWord" + std::to_string(i));
  return source;
}

void BM_TextAreaUpdateCompletions30(benchmark::State &state) {
  const auto source = MakeSource30();
  v::GUITextArea *area = new v::GUITextArea;
  area->mWordWrap = false;
  area->mCompletion = source.get();
  area->SetText("  fx");
  area->SetCursorPosition({4, 0}, false);
  for (auto _ : state)
    area->UpdateCompletions();
  state.counters["items"] = area->mCompletionMenu->GetItemCount();
  area->Release();
}
BENCHMARK(BM_TextAreaUpdateCompletions30);

void BM_ReferenceMenuFill30(benchmark::State &state) {
  std::vector<std::string> titles;
  for (int i = 0; i < 30; ++i)
    titles.push_back("fxWord" + std::to_string(i));
  v::GUIMenu *menu = new v::GUIMenu;
  for (auto _ : state) {
    menu->RemoveAllItems();
    for (const std::string &title : titles)
      menu->AddItem(title, std::string(), std::string());
  }
  state.counters["items"] = menu->GetItemCount();
  menu->Release();
}
BENCHMARK(BM_ReferenceMenuFill30);

} // namespace
