/*
 * Serves the report requests on one ReportArchive, whose file name is the state all handlers
 * share: each change drops leftover collected changes, sets the stamp, collects Put, Remove or
 * SetComment and commits them in one step. OpenReport with new keys, the first OpenReport and
 * ContinueReport move the session to a freshly named archive in the temporary folder, deleting the
 * one it had. The two keys live in the archive's comment as key1, tab, key2. Writing the rehearsal
 * list, creating the archive or writing the comment throws ReportFailure; StoreReportEntry answers
 * the refusal reply instead.
 */
#include "ReportSession.h"

#include <utility>
#include <vector>

#include "lexicon/LexiconRequest.h"
#include "lexicon/ReportEntryNames.h"
#include "lexicon/TempFileNames.h"

namespace qrvl::lexicon {

namespace {

const std::string kRefusedReply(kReplyRefused);
const std::string kOkReply(kReplyOk);

// The view is valid only while `text` lives, so callers use it in the same full expression as the
// temporary text it views.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

ReportSession::ReportSession(ReportSessionSetup setup)
    : files_(*setup.Files),
      tempFolder_(std::move(setup.TempFolder)),
      clock_(std::move(setup.Clock)),
      Zipper(*setup.Files, std::move(setup.Random)) {
  // The session changes the archive's file name but never its password, so every archive it makes
  // or reads uses kReportPassword.
  Zipper.SetPassword(std::string(kReportPassword));
}

// ContinueReport splits a saved comment at its first tab, so key1 comes back whole only when it
// holds no tab.
std::string ReportSession::ReportComment() const { return ReportKey1 + "\t" + ReportKey2; }

void ReportSession::Stamp() {
  // Without a clock the archive keeps the stamp it has, 1 January 1980 unless one was set before.
  if (clock_) Zipper.SetStamp(clock_());
}

void ReportSession::CommitOrThrow(const char* what) {
  const ReportError e = Zipper.Commit();
  // For example: Cannot create the report archive "path": followed by the error's text.
  if (e != ReportError::None)
    throw ReportFailure(std::string(what) + " \"" + Zipper.FileName() + "\": " + ReportErrorText(e));
}

void ReportSession::NewReportArchive() {
  if (!Zipper.FileName().empty() && files_.Exists(Zipper.FileName())) files_.Delete(Zipper.FileName());
  const std::string folder = tempFolder_ ? tempFolder_() : std::string(kNoTempFolder);
  const std::string name = MakeTempFileName(folder, kReportArchiveExtension,
                                            [this](const std::string& path) { return files_.Exists(path); });
  // The name is set even when empty, so after the throw below the session has no archive and
  // StoreReportEntry refuses.
  Zipper.SetFileName(name);
  if (name.empty()) throw ReportFailure("Cannot find a free name for the report archive in \"" + folder + "\"");
  // Changes collected for the old archive must not land in the new one.
  Zipper.DiscardChanges();
  Stamp();
  // Commit treats the not yet existing file as an empty archive, so this creates it holding only a
  // fresh rehearsal file.
  Zipper.Put(std::string(kRehearsalEntryName), Bytes(NewRehearsalFileText()));
  CommitOrThrow("Cannot create the report archive");
}

void ReportSession::LoadRehearsalList() {
  std::vector<uint8_t> text;
  const ReportError e = Zipper.Extract(kRehearsalEntryName, text);
  // An archive without a list has an empty one; any other failure means the
  // file is no report archive of ours.
  if (e != ReportError::None && e != ReportError::EntryMissing)
    throw ReportFailure(std::string("Cannot read the rehearsal list: ") + ReportErrorText(e));
  RehearsalList_.LoadFileText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

void ReportSession::SaveRehearsalList() {
  Zipper.DiscardChanges();
  Stamp();
  // Put replaces the entry of the same name, so the whole list is rewritten each time.
  Zipper.Put(std::string(kRehearsalEntryName), Bytes(RehearsalList_.FileText()));
  CommitOrThrow("Cannot save the rehearsal list in the report archive");
}

std::string ReportSession::OpenReport(std::string_view key1, std::string_view key2, std::string_view clientWindow,
                                      ClientWindowRule rule) {
  const bool needWindow = rule == ClientWindowRule::Required;
  // Refused before the open report, its keys or its archive change.
  if (key1.empty() || key2.empty() || (needWindow && clientWindow.empty())) return kRefusedReply;
  if (!ReportOpen) {
    // A first open keeps whatever rehearsal list the session holds; only a change of keys clears
    // it.
    NewReportArchive();
  } else if (ReportKey1 != key1 || ReportKey2 != key2) {
    RehearsalList_.Clear();
    NewReportArchive();
  }
  ReportOpen = true;
  ReportKey1 = key1;
  ReportKey2 = key2;
  // The comment is written on every open; when it equals the one there, Commit writes nothing.
  Zipper.DiscardChanges();
  Zipper.SetComment(ReportComment());
  CommitOrThrow("Cannot write the comment of the report archive");
  if (!needWindow) return kOkReply;
  ClientWindow = ReadWindowHandle(clientWindow);
  if (ClientWindow != 0) return kOkReply;
  // The archive and the new keys stay; only the report counts as closed.
  ReportOpen = false;
  return kRefusedReply;
}

std::string ReportSession::ContinueReport(std::string_view savedReport, std::string_view clientWindow,
                                          ClientWindowRule rule) {
  const std::string saved(savedReport);
  // Checked before anything is touched, so a missing saved report leaves the current archive in
  // place.
  if (!files_.Exists(saved)) return kRefusedReply;
  if (ReportOpen) RehearsalList_.Clear();
  ReportOpen = true;
  try {
    // This deletes the current archive; a ReportFailure from it is caught below and refused.
    NewReportArchive();
    // The saved report is only read: the session goes on in a fresh copy.
    std::vector<uint8_t> bytes;
    if (!files_.Read(saved, bytes)) throw ReportFailure("Cannot read the saved report \"" + saved + "\"");
    // A copy that did not get written leaves the fresh archive, which is not the saved report.
    if (const ReportError e = WriteFileReplacing(files_, Zipper.FileName(), bytes); e != ReportError::None)
      throw ReportFailure(std::string("Cannot copy the saved report: ") + ReportErrorText(e));
    LoadRehearsalList();
    std::vector<std::string> names;
    std::string comment;
    if (const ReportError e = Zipper.ReadDirectory(names, comment); e != ReportError::None)
      throw ReportFailure(ReportErrorText(e));
    const size_t tab = comment.find('\t');
    // Returned inside the try: the copy keeps its name and ReportOpen stays true.
    if (tab == std::string::npos) return kRefusedReply;
    // For example "a\tb" gives key1 "a" and key2 "b"; any further tab stays in key2.
    ReportKey1 = comment.substr(0, tab);
    ReportKey2 = comment.substr(tab + 1);
  } catch (const ReportFailure&) {
    // The copy is no report; it is useless once its name is forgotten.
    if (!Zipper.FileName().empty()) files_.Delete(Zipper.FileName());
    // With the name forgotten, StoreReportEntry and GetReportFileName see no archive.
    Zipper.SetFileName({});
    return kRefusedReply;
  }
  if (rule == ClientWindowRule::Ignored) return kOkReply;
  ClientWindow = ReadWindowHandle(clientWindow);
  if (ClientWindow != 0) return kOkReply;
  ReportOpen = false;
  return kRefusedReply;
}

std::string ReportSession::AddRehearsalEntry(std::string_view first, std::string_view second) {
  if (RehearsalList_.Add(first, second)) SaveRehearsalList();
  return kOkReply;
}

std::string ReportSession::RemoveRehearsalEntry(std::string_view first, std::string_view second) {
  if (RehearsalList_.Remove(first, second)) SaveRehearsalList();
  return kOkReply;
}

std::string ReportSession::SendRehearsalList() const { return RehearsalListReply(RehearsalList_); }

std::string ReportSession::StoreReportEntry(std::string_view base, std::string_view file) {
  const std::string source(file);
  // Refused while no archive name is set, such as after a failed ContinueReport or
  // DeleteReportArchive.
  if (!files_.Exists(source) || Zipper.FileName().empty()) return kRefusedReply;
  // Until the result is safely in the archive the player's file stays, and
  // the player hears "*": a result is never lost behind an "OK".
  std::vector<uint8_t> data;
  if (!files_.Read(source, data)) return kRefusedReply;
  std::vector<std::string> names;
  std::string comment;
  Zipper.DiscardChanges();
  // One read of the archive serves both the naming below and the Commit.
  if (Zipper.BeginChange(names, comment) != ReportError::None) return kRefusedReply;
  // For example quiz_100000 to quiz_100004 present: quiz_100000 goes and quiz_100005 comes.
  const ReportEntryName name = NextReportEntryName(base, names);
  if (!name.NameToDeleteFirst.empty()) Zipper.Remove(name.NameToDeleteFirst);
  Stamp();
  Zipper.Put(name.NameToAdd, data);
  Zipper.SetComment(ReportComment());
  // On failure Commit has dropped the changes and the player's file is still there to try again.
  if (Zipper.Commit() != ReportError::None) return kRefusedReply;
  files_.Delete(source);
  return kOkReply;
}

std::string ReportSession::GetReportFileName() const {
  if (Zipper.FileName().empty()) return {};
  std::vector<std::string> names;
  std::string comment;
  // A readable archive with no entry counts as none.
  if (Zipper.ReadDirectory(names, comment) != ReportError::None || names.empty()) return {};
  return Zipper.FileName();
}

void ReportSession::DeleteReportArchive() {
  if (!Zipper.FileName().empty() && files_.Exists(Zipper.FileName())) files_.Delete(Zipper.FileName());
  Zipper.SetFileName({});
}

}  // namespace qrvl::lexicon
