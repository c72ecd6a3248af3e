// What a draft or a mark of an earlier process holds of a document opened:
// its held texts, whether it is held as a whole and why, and what of its
// file's marks stays. The rest of the keeper is in QVDraftKeeper.cpp.
#include "QVDraftKeeper.h"

#include "QVDocument.h"
#include "QVEditorDocumentView.h"
#include "QVPass.h"
#include "QVShaderStage.h"

#include "v/v_Resource.h"

#include <Poco/Format.h>
#include <Poco/Logger.h>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

QVDraftKeeper::Adopted QVDraftKeeper::Adopt(const QVDocument &document,
                                            const QVEditorDocumentView &editor,
                                            const QVDraft &draft, bool rebuilt,
                                            const std::vector<std::string> &alsoReplaces) {
  Adopted adopted;
  Kept *kept = Find(document);
  if (kept == nullptr)
    return adopted;
  const Reason reason = ReasonOf(draft);
  kept->reason = reason;
  kept->settled.clear();
  // Marks of a file replaced on the disk since say nothing of it as it is
  // now (its stamp taken as it opened): it opens as it is, but for texts
  // the marks name word for word. A file touched (a sync, a checkout of
  // the same bytes) is the same file. A mark of an earlier build has no
  // stamp.
  const bool fileChanged = !rebuilt && draft.fileStamp && kept->stamp &&
                           !QVDraft::SameFile(*draft.fileStamp, *kept->stamp);
  // Drawn again after an unclean end: until the user edits or runs it, a
  // second unclean end holds it. Closed and opened again in this run, it is
  // still the document that was put back.
  const bool unclean = reason != Reason::CLOSED && reason != Reason::QUIT && reason != Reason::SLOW;
  kept->recovered = !fileChanged && (unclean || (reason == Reason::CLOSED && draft.recovered));
  kept->recoveredEdits = EditCount(document, editor);
  kept->watched = false;
  v::Resources &resources = v::Resources::GetInstance();
  const std::vector<QVPass *> &passes = document.GetPasses();
  const std::string profile = GetProfile();
  // A hold applies where the document's text is the one it names; in a
  // file changed since, wherever the file now holds that text word for
  // word (a pass added before it moves it). Each place's text (as it was
  // and as a save writes it) and the digest of that, taken once.
  struct Text {
    std::string source;
    std::string normal;
    std::string digest;
  };
  std::map<std::tuple<std::size_t, std::int32_t, std::string>, std::optional<Text>> texts;
  const auto textAt = [&](std::size_t index, std::int32_t type,
                          const std::string &renderer) -> const std::optional<Text> & {
    const auto [at, added] = texts.try_emplace({index, type, renderer});
    if (!added || index >= passes.size())
      return at->second;
    const QVShaderStage *stage = passes[index]->GetShaderStage(static_cast<std::size_t>(type));
    v::ShaderResource *shader =
        stage != nullptr ? resources.GetShaderResource(stage->GetShaderId()) : nullptr;
    if (std::optional<std::string> source =
            shader != nullptr ? shader->FindSource(renderer) : std::nullopt) {
      std::string normal = NormalText(*source);
      std::string digest = QVDraft::Digest(normal);
      at->second = Text{std::move(*source), std::move(normal), std::move(digest)};
    }
    return at->second;
  };
  const auto matches = [&](std::size_t index, const QVDraftHold &hold) {
    const std::optional<Text> &text = textAt(index, hold.type, hold.renderer);
    return text && text->digest == hold.digest &&
           kept->held.count({passes[index]->GetSerial(), hold.type, hold.renderer}) == 0;
  };
  // Returns the place it applies at, or none.
  const auto take = [&](const QVDraftHold &hold) -> std::optional<std::size_t> {
    if (hold.pass < 0)
      return std::nullopt;
    std::size_t index = static_cast<std::size_t>(hold.pass);
    // The draft's own document holds its texts where it says; a file may
    // have changed since its marks were written.
    if (rebuilt ? !textAt(index, hold.type, hold.renderer) : !matches(index, hold)) {
      if (rebuilt || !fileChanged)
        return std::nullopt;
      index = 0;
      while (index < passes.size() && !matches(index, hold))
        ++index;
      if (index == passes.size())
        return std::nullopt;
    }
    const Text &text = *textAt(index, hold.type, hold.renderer);
    const StageKey key{passes[index]->GetSerial(), hold.type, hold.renderer};
    kept->held[key] = text.normal;
    if (hold.good)
      kept->good[key] = *hold.good;
    else
      kept->good.erase(key);
    // What ran slow in work that was dropped says so where it is held.
    if (hold.slow)
      kept->reason = Reason::SLOW;
    adopted.holds.push_back({index, hold.type, hold.renderer, text.source, hold.good});
    return index;
  };
  // A document put back as a copy of another file (or of none) than the
  // draft's: what the draft says of its file stays that file's.
  const bool sameFile =
      CanonicalPath(draft.documentPath) == CanonicalPath(DraftPath(document, *kept));
  const bool marksStay = rebuilt && !sameFile && !draft.documentPath.empty() &&
                         (!draft.fileDrawn || !draft.fileHolds.empty());
  if (rebuilt) {
    for (const QVDraftHold &hold : draft.holds) {
      if (!take(hold)) {
        poco_warning(logger_, Poco::format("Drafts: '%s' names a held text of stage %d of pass %d "
                                           "that its document does not have",
                                           draft.file, hold.type, hold.pass));
      }
    }
    kept->drawnSettings = draft.drawn ? kept->settings : std::string();
    adopted.heldWhole = !draft.drawn;
    // Its file is what it was when the draft was written.
    kept->fileSettings.clear();
    kept->fileOrder.clear();
    kept->fileTexts.clear();
    if (sameFile) {
      kept->fileDrawn = draft.fileDrawn || draft.documentPath.empty();
      kept->stamp = draft.fileStamp;
      for (const QVDraftHold &hold : draft.fileHolds)
        kept->fileHolds.emplace_back(hold);
    } else {
      kept->fileDrawn = true;
      kept->fileHolds.clear();
    }
  } else {
    // The file as opened: its own texts that the marks name are held.
    for (const QVDraftHold &hold : draft.fileHolds) {
      if (const std::optional<std::size_t> index = take(hold)) {
        kept->fileHolds.emplace_back(hold);
        kept->fileHolds.back().pass = static_cast<std::int32_t>(*index);
      }
    }
    // A mark of a run of slow frames (a stall, a quit during the run): the
    // texts that drew during it are what ran slow. A file that still holds
    // each of them word for word (also one changed outside its texts
    // since) holds them all, and names them in its marks from now on; one
    // in which any of them changed no longer draws what ran slow, and
    // opens as it is.
    const auto found = [&](const QVDraftHold &hold) {
      for (std::size_t index = 0; index < passes.size(); ++index) {
        const std::optional<Text> &text = textAt(index, hold.type, hold.renderer);
        if (text && text->digest == hold.digest)
          return true;
      }
      return false;
    };
    if ((reason == Reason::STALLED || reason == Reason::SLOW) &&
        std::all_of(draft.runTexts.begin(), draft.runTexts.end(), found)) {
      for (QVDraftHold hold : draft.runTexts) {
        hold.good.reset();
        hold.slow = false;
        // (A stage held already is not taken twice.)
        if (const std::optional<std::size_t> index = take(hold)) {
          kept->fileHolds.emplace_back(hold);
          kept->fileHolds.back().pass = static_cast<std::int32_t>(*index);
        }
      }
    }
    adopted.heldWhole = !draft.fileDrawn;
  }
  // A frame of it stalled the window as the process stopped, it stopped the
  // process twice, its frames ran slow as the program quit, or what held
  // it is not known: nothing of it is drawn.
  const bool stalled = HoldsWhole(reason);
  if (stalled) {
    adopted.heldWhole = true;
    kept->drawnSettings.clear();
  }
  if (fileChanged) {
    adopted.fileChanged = adopted.heldWhole;
    adopted.heldWhole = false;
  }
  // A held text with nothing that drew to draw in its place, in a stage
  // that draws: nothing of the document is drawn.
  for (const Hold &hold : adopted.holds) {
    if (hold.good || hold.renderer != profile)
      continue;
    const QVPass *pass = passes[hold.pass];
    if (pass->IsEnabled() && pass->IsShaderStageEnabled(hold.type))
      adopted.heldWhole = true;
  }
  // Held after all: it does not open as it is.
  if (adopted.heldWhole)
    adopted.fileChanged = false;
  // Held for that until the user edits it or asks for it, whatever ends
  // this process: its drafts say so.
  kept->heldFor = QVDraft::Held::NONE;
  if (stalled && adopted.heldWhole)
    kept->heldFor = HeldFor(reason);
  // The draft's file may hold unsaved work: it goes only once the
  // document's own draft, which holds that work now, is on the disk. The
  // marks of its file that stay go to a file of their own first.
  if (marksStay)
    KeepMarks(draft.documentPath, draft.fileDrawn, draft.fileHolds, draft.fileStamp, std::string());
  kept->replaces.push_back(draft.file);
  for (const std::string &file : alsoReplaces)
    kept->replaces.push_back(file);
  left_.erase(std::remove_if(left_.begin(), left_.end(),
                             [&](const QVDraft &left) {
                               return left.file == draft.file ||
                                      std::find(kept->replaces.begin(), kept->replaces.end(),
                                                left.file) != kept->replaces.end();
                             }),
              left_.end());
  // A damaged one taken is offered no more.
  unusable_.erase(std::remove_if(unusable_.begin(), unusable_.end(),
                                 [&](const Unusable &unusable) {
                                   return unusable.file == draft.file;
                                 }),
                  unusable_.end());
  ++kept->version;
  WriteIfChanged(document, editor, *kept, true, true);
  return adopted;
}
