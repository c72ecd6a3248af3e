#pragma once

// One row of the interface string table: the same interface text in each
// interface language, UTF-8. Index 0 English, index 1 Japanese.
struct QVLocalizedString {
  const char *text[2];

  const char *operator[](int language) const { return text[language == 1 ? 1 : 0]; }
};
