#pragma once

// The fuzz targets of the loaders: one entry function per kind of outside
// input, shared by the libFuzzer programs (the fuzz build) and the corpus
// replay test (the normal build), so an input that once broke a reader is
// fed to exactly the same code on every test run.
//
// Each entry takes one input, returns 0, and never keeps anything of it: a
// broken promise of the reader (a document that changed, a datagram cut
// instead of dropped, a saved text that reads back otherwise) ends the
// process through Fail, as a crash would, so both the fuzzer and the replay
// test see it. The first call sets up what the reader needs (a temporary
// home folder, the application object, fake back-ends and a fake HTTP
// client) and quiets the log, which would otherwise dominate the run time.
//
// Targets that build documents need an X server (the application object
// starts the window library); none of them draws.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvfuzz {

using Entry = int (*)(const std::uint8_t *data, std::size_t size);
using SetUp = void (*)();

struct Target {
  // Also the folder of its corpus (tests/fuzz/corpus/<name>) and the stem
  // of its dictionary (tests/fuzz/<name>.dict).
  const char *name;
  Entry entry;
  // What the first input would otherwise pay for (the application object,
  // the shader compiler's tables), so that no input is timed with it.
  // Entries call it themselves; the fuzzer calls it before the first input.
  SetUp setUp;
  bool needsDisplay;
};

// Resource documents (plain and zlib) through Resources::LoadFromMemory;
// each shader read must write out and read back to the same declarations
// and sources, and asking for a GL3 source of it (SPIR-V translation, or
// compilation of a portable source) must not break.
int ResourceDocument(const std::uint8_t *data, std::size_t size);
void SetUpResourceDocument();
// Project files: text through QVLoader::LoadString, a first byte 'x'
// through a file and QVLoader::Load (the compressed path). Each document
// read must save and read back to the same text, and the document already
// open must stay as it was.
int Project(const std::uint8_t *data, std::size_t size);
void SetUpProject();
// Sharing-service descriptions through QVLoader::Load_SHT on a file, with a
// fake HTTP client whose answers (images, damaged bodies, errors) depend on
// the address only; nothing leaves the process.
int SharingImport(const std::uint8_t *data, std::size_t size);
void SetUpSharingImport();
// Hand-off datagrams sent over a local socket to a listening QVHandOff and passed
// on as the main loop does: a datagram of at most QVHandOff::kMaxDatagram
// bytes arrives whole, a longer one is dropped, never cut; each is sent
// twice, as an older start sends it (no answer asked) and as a start that
// waits for the answer, which is the datagram sent back unchanged.
int HandOff(const std::uint8_t *data, std::size_t size);
void SetUpHandOff();
// Shader bytecode (as a project's Base64 Direct3D 9 source carries it)
// through the DX9 back-end's constant-table reader and bytecode measure:
// each entry kept is found by its name, and nothing is read outside the
// bytes (the sanitizers check that).
int ConstantTable(const std::uint8_t *data, std::size_t size);
void SetUpConstantTable();

const std::vector<Target> &Targets();
// Null for an unknown name.
const Target *FindTarget(const std::string &name);

// Reports a broken promise on stderr and aborts.
[[noreturn]] void Fail(const std::string &what);

} // namespace qvfuzz
