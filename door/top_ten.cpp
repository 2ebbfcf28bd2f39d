// UpdateTopTen and OfferTopTen: the score store and its bulletins on disk.
// Several nodes may share the store, so the read-merge-write runs under an
// exclusive lock, and each file is written whole beside its name and then put
// in place: a failure or a killed door leaves every file old or new, never
// half-written. The plain bulletin goes first, so a bulletin that cannot be
// written (a bad path on the store's line 1) fails before the store is
// touched and the old table stays as it was. Only the store is synced to
// disk inside the lock (it is the record; the bulletins are made from it and
// rewritten by every update). Each file is found and looked at once, its
// temporary made before the lock, and the old store freed and dead doors'
// temporaries swept when the visit ends, so that other nodes wait for little
// more than the read, the writes, the one sync and the renames. The wait for the lock ends the visit on a hang-up or
// SIGTERM/SIGHUP, and gives up with RunTimeError 70 after kLockWaitSeconds,
// nothing written.
#include <string>
#include <vector>

#include "door/door.h"
#include "door/text_case.h"
#include "door/top_ten_store.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/file_operations.h"
#include "platform/file_reading.h"
#include "platform/file_replacement.h"
#include "platform/regular_file.h"
#include "platform/run_time_error.h"

namespace door {
namespace {

enum class StoreFound { kNone, kDamaged, kRead };

constexpr double kLockWaitSeconds = 30;
constexpr size_t kStoreLines = 11;     // the header and ten entries
constexpr size_t kBulletinLines = 14;  // what the offer shows

// The store's lock, or the visit's end when the caller or the host ends it
// while another node holds the lock.
class StoreLock {
 public:
  StoreLock(Door& door, const std::string& storeName)
      : lock_(storeName, [&door] { return door.VisitEnding(); }, kLockWaitSeconds) {
    if (!lock_.Held()) door.CarrierLost();
  }

 private:
  platform::FileLock lock_;
};

// Reads the store's lines; a damaged (too short) store is deleted instead.
StoreFound ReadStoreLines(const std::string& name, std::vector<std::string>& lines) {
  if (!platform::FileExists(name)) return StoreFound::kNone;
  if (platform::FileLength(name) < kShortestTopTenStore) {
    platform::DeleteFile(name);
    return StoreFound::kDamaged;
  }
  lines = platform::ReadTextLines(name, 0, kStoreLines);
  return StoreFound::kRead;
}

// The same for an update, on the store found before the lock: opened once,
// and held open in batch so that its old version is freed after the lock.
StoreFound ReadStoreToReplace(platform::LocatedFile& store, std::vector<std::string>& lines,
                              platform::ReplaceBatch& batch) {
  if (!platform::ReadTextLinesToReplace(store, kStoreLines, lines, batch)) return StoreFound::kNone;
  if (store.Length() < kShortestTopTenStore) {
    platform::DeleteFile(store.path);
    return StoreFound::kDamaged;
  }
  return StoreFound::kRead;
}

// The two bulletins a store's line 1 names, each found once; a name that
// cannot be found now (a link the rules refuse) is left empty, for the
// replacement to find again and report.
struct BulletinsFound {
  platform::LocatedFile plain, colour;
};

BulletinsFound FindBulletins(const std::string& header) {
  BulletinsFound found;
  auto find = [](const std::string& name, platform::LocatedFile& into) {
    try {
      into = platform::LocateFile(name);
    } catch (const platform::RunTimeError&) {
    }
  };
  find(header, found.plain);
  find(ColourBulletinName(header), found.colour);
  return found;
}

}  // namespace

void Door::UpdateTopTen(double score) {
  DoorState& s = state;
  const std::string storeName = TopTenStoreName(s.ProgramName);
  platform::ReplaceBatch& replaced = replaceBatch_;
  // Each file is found once and its temporary made beside it before the
  // lock. The bulletins are those the store named this visit, else those of
  // a store this program starts; a store naming others has its bulletins
  // found, and their temporaries made, inside the lock.
  platform::LocatedFile store = platform::LocateFile(storeName);
  replaced.MakeTemporaryBeside(store);
  const std::string fresh = NewTopTenStoreText(s.ProgramName);
  const std::string expected = s.TopTenHeader.empty() ? fresh.substr(0, fresh.find('\r')) : s.TopTenHeader;
  const BulletinsFound ahead = FindBulletins(expected);
  for (const platform::LocatedFile* b : {&ahead.plain, &ahead.colour})
    if (!b->path.empty()) replaced.MakeTemporaryBeside(*b);
  struct DropUnused {
    platform::ReplaceBatch& batch;
    ~DropUnused() { batch.DropUnusedTemporaries(); }
  } dropUnused{replaced};
  {
    StoreLock lock(*this, storeName);
    std::vector<std::string> lines;
    if (ReadStoreToReplace(store, lines, replaced) != StoreFound::kRead) {
      platform::ReplaceFile(storeName, fresh);
      lines = platform::ReadTextLines(storeName, 0, kStoreLines);
      store = platform::LocateFile(storeName);
    }
    TopTenStore parsed = ParseTopTenStore(lines);
    s.TopTenHeader = parsed.header;
    MergeTopTenScore(parsed.table, score, TopTenCallerName(s.CallerName), s.BbsTag);

    const platform::ClockReading now = p_.clock.Now();
    const TopTenFiles files = FormatTopTenFiles(parsed, s.ProgramTitle, platform::DateText(now),
                                                platform::HourMinuteText(now));
    // A bulletin found before the lock stands as found: it is only ever
    // replaced by a door that keeps its owner and mode. One missing then may
    // have been made since, so it is looked at again.
    const BulletinsFound bulletins = parsed.header == expected ? ahead : FindBulletins(parsed.header);
    auto asNow = [](const platform::LocatedFile& b, const std::string& name) {
      return b.Exists() ? b : platform::LocateFile(name);
    };
    // The plain bulletin goes first: a bulletin path that cannot be written
    // (line 1 of the store) is a run-time error before the store is touched.
    platform::ReplaceFile(asNow(bulletins.plain, parsed.header), files.plain,
                          platform::Durability::kUnsynced, &replaced);
    platform::ReplaceFile(store, files.store, platform::Durability::kContentsSynced, &replaced);
    platform::ReplaceFile(asNow(bulletins.colour, ColourBulletinName(parsed.header)), files.colour,
                          platform::Durability::kUnsynced, &replaced);
  }
  // The store's rename becomes durable here, outside the lock: the next node
  // need not wait for this folder sync as well as its own.
  platform::SyncFolderOf(store, &replaced);
}

void Door::OfferTopTen() {
  DoorState& s = state;
  auto notFound = [&] {
    NewLines(2);
    ShowText("Sorry, couldn't find the Top Ten List!", {.fg = 12, .newLine = true, .centre = true, .beep = true});
    PressEnter();
  };

  ClearScreen();
  ShowText("                Would you like to see the Top Ten List? [Y/n] > ", {.fg = 14, .row = 11, .col = 1});
  GetInput(1);
  if (UpperCase(s.InputText) == "N") return;

  const std::string storeName = TopTenStoreName(s.ProgramName);
  if (platform::FileExists(storeName)) {
    StoreFound found;
    std::vector<std::string> lines;
    {
      // Held so that the short-store check never deletes a store another
      // node has just written in its place.
      StoreLock lock(*this, storeName);
      found = ReadStoreLines(storeName, lines);
    }
    if (found == StoreFound::kDamaged) {
      notFound();
      return;
    }
    if (found == StoreFound::kRead && !lines.empty()) s.TopTenHeader = lines[0];
  }

  ClearScreen();
  std::vector<std::string> bulletin;
  try {
    if (s.TopTenHeader.empty()) throw platform::RunTimeError{platform::err::kFileNotFound};
    bulletin = platform::ReadTextLines(s.TopTenHeader, 0, kBulletinLines);
  } catch (const platform::RunTimeError& e) {
    if (e.number != platform::err::kFileNotFound && e.number != platform::err::kPathNotFound)
      throw;
    notFound();
    return;
  }
  bulletin.resize(14);  // a short bulletin shows empty lines; a longer one its first 14
  static const int16_t kColours[14] = {15, 10, 14, 12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 14};
  for (size_t i = 0; i < bulletin.size(); ++i)
    ShowText(bulletin[i], {.fg = kColours[i], .newLine = true});
  PressEnter();
}

}  // namespace door
