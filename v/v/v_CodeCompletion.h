#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {

// One node of the completion trie. Words are stored byte by byte, so a
// multi-byte UTF-8 character takes several levels. A node owns its subtree.
class CodeCompletionNode {
public:
  explicit CodeCompletionNode(char character = '\0');

  char mCharacter;      // the byte leading from the parent here (unused at the root)
  bool mIsWord = false; // a stored word ends at this node
  std::unordered_map<char, std::unique_ptr<CodeCompletionNode>> mChildren;
};

// A language's word source for the editor's completion menu: a byte trie
// filled from one fixed word list.
//
// Create picks the list by name: a name beginning with "GL", "DX" or "MTL"
// gets that list, exactly "Lua" the Lua list, anything else no words. After
// Create only mPrefix and mSuggestions change; the text area writes the
// prefix, clears the suggestions and lets Complete fill them.
//
// Main thread only; the list strings themselves are process-wide constants
// built once.
class CodeCompletion {
public:
  // A source filled from the list that `language` names (see above). The
  // caller owns it.
  static std::unique_ptr<CodeCompletion> Create(const std::string &language);

  // An empty source: the root only, empty prefix and suggestions.
  explicit CodeCompletion(const std::string &language);
  ~CodeCompletion();

  CodeCompletion(const CodeCompletion &) = delete;
  CodeCompletion &operator=(const CodeCompletion &) = delete;

  // Stores `word`; storing it again changes nothing.
  void AddWord(const std::string &word);

  // Appends every stored word that begins with `prefix` (byte for byte,
  // case-sensitive) to `out`, leaving what `out` held. A word comes before
  // the longer words it begins; siblings follow the children map's order,
  // nothing is sorted. An empty prefix gives every word.
  void Complete(const std::string &prefix, std::vector<std::string> &out) const;

  // Drops every word: the trie becomes a new empty root.
  void Clear();

  std::string mLanguage;
  std::unique_ptr<CodeCompletionNode> mRoot;
  std::string mPrefix;
  std::vector<std::string> mSuggestions;
};

} // namespace v
