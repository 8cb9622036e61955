// The loader's room reader held to the field-by-field one over generated room records, whole,
// with more bytes after them, cut short anywhere and with a count spoilt: the same result,
// message, room, arena blocks (every byte of them, written over two different fillings of
// the arena) and place in the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "platform/game_system.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/level_writer.h"
#include "world/level_loader.h"
#include "world/level_types.h"

namespace {

// Compares two room readers, ReadRoomFieldByField and ReadRoom, on the same bytes. Draw feeds
// RandomRoom with seeded numbers, WriteRecord turns the room into file bytes and notes where its
// counts lie, and the readers then run one after the other on those bytes. What a reader leaves
// behind is gathered in an Outcome and compared part by part. Both readers allocate from the one
// global arena, so it is reset before each read and the second reader starts from the same place
// as the first.
class Draw {
 public:
  explicit Draw(uint32_t seed) : random_(seed) {}
  // Both ends of the distribution are inclusive, hence n - 1: Below(4) gives 0 to 3. n must be at
  // least 1.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  // Draws from all 65536 bit patterns, so negative words turn up as often as the others: 0xFFFF
  // becomes -1.
  int16_t Word() { return static_cast<int16_t>(Below(0x10000)); }
  int32_t Long() { return static_cast<int32_t>(random_()); }

 private:
  std::mt19937 random_;
};

tools::LevelRoom RandomRoom(Draw& draw) {
  tools::LevelRoom room;
  room.x = draw.Long();
  room.z = draw.Long();
  room.vertical_bound[0] = draw.Long();
  room.vertical_bound[1] = draw.Long();
  // One draw in four forces an empty geometry block; the others give 0 to 59 words.
  room.geometry.resize(draw.Below(4) ? draw.Below(60) : 0);
  for (int16_t& w : room.geometry) w = draw.Word();
  room.doors.resize(draw.Below(5));
  for (RoomDoor& d : room.doors) {
    d.room = draw.Word();
    // Values in a braced list are evaluated left to right, so the order of the draws is fixed and
    // a seed gives the same room again.
    d.normal = {draw.Word(), draw.Word(), draw.Word()};
    for (ShortVector& c : d.corner) c = {draw.Word(), draw.Word(), draw.Word()};
  }
  // Each side is 1 to 6 squares, so a room has 1 to 36 sectors and never none. The out-of-memory
  // test relies on this: the floor block exists even where lights and statics are empty.
  room.z_sectors = static_cast<int16_t>(1 + draw.Below(6));
  room.x_sectors = static_cast<int16_t>(1 + draw.Below(6));
  // The record stores the two sides but no sector total, so the list must hold exactly their
  // product.
  room.sectors.resize(room.z_sectors * room.x_sectors);
  for (Sector& s : room.sectors) {
    s = {static_cast<uint16_t>(draw.Word()), draw.Word(), static_cast<uint8_t>(draw.Below(256)),
         static_cast<int8_t>(draw.Below(256)), static_cast<uint8_t>(draw.Below(256)),
         static_cast<int8_t>(draw.Below(256))};
  }
  room.ambient = draw.Word();
  room.lights.resize(draw.Below(4));
  for (RoomLight& l : room.lights) l = {draw.Long(), draw.Long(), draw.Long(), draw.Word(), draw.Long()};
  room.statics.resize(draw.Below(4));
  for (RoomStaticMesh& m : room.statics) {
    m = {draw.Long(), draw.Long(), draw.Long(), static_cast<uint16_t>(draw.Word()), draw.Word(),
         static_cast<uint16_t>(draw.Word())};
  }
  room.flipped_room = draw.Word();
  room.flags = static_cast<uint16_t>(draw.Word());
  return room;
}

// The room's record as the level writer writes it, and where its counts lie.
struct Record {
  std::vector<uint8_t> bytes;
  std::vector<size_t> counts;  // offsets of the mesh word count (4 bytes) and the 2-byte counts
};

// Writes a level of this one room and cuts the room's bytes out of the result. The zone callback
// returns an empty set, as only the rooms block is used.
Record WriteRecord(const tools::LevelRoom& room) {
  tools::LevelDescription level;
  level.rooms = {room};
  const tools::WrittenLevel written =
      tools::WriteLevel(level, [](const tools::LevelDescription&, bool) { return tools::ZoneSet{}; });
  size_t from = 0, to = 0;
  for (size_t b = 0; b < written.blocks.size(); ++b) {
    if (written.blocks[b].name == "rooms") {
      // The room's record starts two bytes into the block and, with a single room, runs to where
      // the next block begins.
      from = written.blocks[b].offset + 2;
      to = written.blocks[b + 1].offset;
    }
  }
  Record record;
  record.bytes.assign(written.bytes.begin() + from, written.bytes.begin() + to);
  // The record opens with four 4-byte values: x, z and the two vertical bounds. With 10 geometry
  // words the mesh count is at 16 and the door count at 16 + 4 + 20 = 40.
  size_t at = 16;
  record.counts.push_back(at);
  at += 4 + room.geometry.size() * 2;
  record.counts.push_back(at);  // doors
  at += 2 + room.doors.size() * kRoomDoorBytes;
  record.counts.push_back(at);  // z sectors
  record.counts.push_back(at + 2);  // x sectors
  // The 4 steps over both sector counts; two lines on, it steps over the ambient word and the
  // light count.
  at += 4 + room.sectors.size() * kSectorBytes;
  record.counts.push_back(at + 2);  // lights, after the ambient word
  at += 4 + room.lights.size() * kRoomLightBytes;
  record.counts.push_back(at);  // statics
  return record;
}

// What one read leaves behind. ReadWithFree leaves message and ok at their defaults, so only
// outcomes of Read may be compared on those two.
struct Outcome {
  int result = 0;
  std::string message;
  Room room{};
  size_t pos = 0;
  bool ok = false;
  std::vector<uint8_t> arena;
};

// Bytes of the arena filled before a read, and the most that Read copies out afterwards.
constexpr size_t kArenaLooked = 1 << 16;

Outcome Read(int (*reader)(ByteReader&, Room&), const std::vector<uint8_t>& bytes, uint8_t fill) {
  // Starting each read at the arena's beginning gives both readers the same block addresses, so
  // the pointers inside Room can be compared as raw bytes.
  game_arena_reset();
  std::memset(GameArena.start, fill, kArenaLooked);
  Outcome out;
  // Padding and fields a reader leaves alone keep the filling, which makes a memcmp of the whole
  // struct meaningful.
  std::memset(&out.room, fill, sizeof out.room);
  // Keeps the message of an earlier read from being taken for one of this read.
  std::memset(MessageBuffer, 0, sizeof MessageBuffer);
  ByteReader file(bytes.data(), bytes.size());
  out.result = reader(file, out.room);
  out.message = MessageBuffer;
  out.pos = file.pos();
  out.ok = file.ok();
  out.arena.assign(GameArena.start, GameArena.start + std::min<size_t>(GameArena.used, kArenaLooked));
  return out;
}

void ExpectSameRead(const std::vector<uint8_t>& bytes, const std::string& what) {
  // Two fillings expose a byte that only one reader writes: a written 0 looks the same as an
  // untouched byte over 0x00, but not over 0xA5.
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xA5}}) {
    const Outcome plain = Read(ReadRoomFieldByField, bytes, fill);
    const Outcome whole = Read(ReadRoom, bytes, fill);
    EXPECT_EQ(whole.result, plain.result) << what;
    EXPECT_EQ(whole.message, plain.message) << what;
    EXPECT_EQ(std::memcmp(&whole.room, &plain.room, sizeof(Room)), 0) << what;
    EXPECT_EQ(whole.pos, plain.pos) << what;
    EXPECT_EQ(whole.ok, plain.ok) << what;
    EXPECT_EQ(whole.arena, plain.arena) << what;
  }
}

TEST(LevelRoomReads, WholeRecordsReadAsFieldByField) {
  testsupport::LevelFixture fixture;
  Draw draw(11);
  const int16_t kSpoilt[] = {-1, -0x8000, 0, 1, 0x7fff};
  for (int i = 0; i < 120; ++i) {
    const tools::LevelRoom room = RandomRoom(draw);
    const Record record = WriteRecord(room);
    const std::string name = "room " + std::to_string(i);
    ExpectSameRead(record.bytes, name + " whole");
    std::vector<uint8_t> more = record.bytes;
    // The start value is drawn once, so 1 to 40 random bytes follow the record.
    for (int extra = 1 + draw.Below(40); extra > 0; --extra) more.push_back(static_cast<uint8_t>(draw.Below(256)));
    ExpectSameRead(more, name + " with more after");
    // Cut on every byte of the record.
    for (size_t cut = 0; cut < record.bytes.size(); ++cut) {
      ExpectSameRead({record.bytes.begin(), record.bytes.begin() + cut},
                     name + " cut at " + std::to_string(cut));
    }
    // One count spoilt, the rest of the record and more after it kept.
    for (size_t c = 0; c < record.counts.size(); ++c) {
      std::vector<uint8_t> spoilt = more;
      const int16_t value = kSpoilt[draw.Below(5)];
      // Counts are stored low byte first: -0x8000 becomes 0x00, 0x80.
      spoilt[record.counts[c]] = static_cast<uint8_t>(value);
      spoilt[record.counts[c] + 1] = static_cast<uint8_t>(value >> 8);
      // The mesh word count is 4 bytes wide, so the sign is carried into its upper half: -1
      // becomes four 0xff bytes, 1 becomes 1, 0, 0, 0.
      if (c == 0) spoilt[record.counts[c] + 2] = spoilt[record.counts[c] + 3] = value < 0 ? 0xff : 0;
      ExpectSameRead(spoilt, name + " count " + std::to_string(c) + " set to " +
                                 std::to_string(value));
    }
    // Stops after the first room that fails, since each room makes a read for every byte of its
    // record and would flood the log.
    if (HasFailure()) break;
  }
}

// Leaves `left` bytes of the arena free, the rest taken by a block filled with `fill`.
void LeaveFree(int32_t left, uint8_t fill) {
  game_arena_reset();
  std::memset(GameArena.start, fill, kArenaLooked);
  // The block takes all but `left` bytes, so what the reader allocates next ends at the arena's
  // end.
  game_malloc(GameArena.free - left, kArenaStructs);
}

Outcome ReadWithFree(int (*reader)(ByteReader&, Room&), const std::vector<uint8_t>& bytes,
                     int32_t left, uint8_t fill) {
  LeaveFree(left, fill);
  Outcome out;
  std::memset(&out.room, fill, sizeof out.room);
  ByteReader file(bytes.data(), bytes.size());
  out.result = reader(file, out.room);
  out.pos = file.pos();
  // Copies the last 4096 bytes taken, or fewer if less than that lies between the arena's start
  // and the current position.
  out.arena.assign(GameArena.current - std::min<int32_t>(GameArena.current - GameArena.start, 4096),
                   GameArena.current);
  return out;
}

// The arena holding exactly a room's blocks and one step (4 bytes) less: the room reads as
// field by field on the limit, and past it both stop the game naming the last block.
TEST(LevelRoomReads, ArenaOnTheLimitAndOneStepShort) {
  testsupport::LevelFixture fixture;
  Draw draw(23);
  for (int i = 0; i < 6; ++i) {
    const tools::LevelRoom room = RandomRoom(draw);
    const Record record = WriteRecord(room);
    game_arena_reset();
    Room scratch{};
    ByteReader measure(record.bytes.data(), record.bytes.size());
    ASSERT_EQ(ReadRoomFieldByField(measure, scratch), 1);
    // After a reset and a single read, the used count is exactly what this room's blocks take,
    // rounding included.
    const int32_t need = GameArena.used;
    SCOPED_TRACE(testing::Message() << "room " << i << " needs " << need);
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0x5A}}) {
      const Outcome plain = ReadWithFree(ReadRoomFieldByField, record.bytes, need, fill);
      // Nothing left over shows that the reader took exactly the measured amount.
      EXPECT_EQ(GameArena.free, 0);
      const Outcome whole = ReadWithFree(ReadRoom, record.bytes, need, fill);
      EXPECT_EQ(GameArena.free, 0);
      EXPECT_EQ(whole.result, plain.result);
      EXPECT_EQ(std::memcmp(&whole.room, &plain.room, sizeof(Room)), 0);
      EXPECT_EQ(whole.pos, plain.pos);
      EXPECT_EQ(whole.arena, plain.arena);
    }
    // Rounds up to a multiple of 4: 22 gives 24, and 24 stays 24.
    auto rounded = [](size_t bytes) { return static_cast<int>((bytes + 3) & ~size_t{3}); };
    // Finds the last block the readers ask for: statics, else lights, else the floor. With 4 bytes
    // missing the earlier blocks still fit and this one fails, so a room with two lights and no
    // statics must name the lights and the rounded size of two RoomLight records.
    const int kind = !room.statics.empty() ? kArenaRoomStaticMeshInfos
                     : !room.lights.empty() ? kArenaRoomLights
                                            : kArenaRoomFloor;
    const int size = !room.statics.empty() ? rounded(room.statics.size() * sizeof(RoomStaticMesh))
                     : !room.lights.empty() ? rounded(room.lights.size() * sizeof(RoomLight))
                                            : rounded(room.sectors.size() * sizeof(Sector));
    const std::string text = std::string("game_malloc(): OUT OF MEMORY ") + ArenaKindNames[kind] +
                             " " + std::to_string(size) + "\n";
    for (auto reader : {ReadRoomFieldByField, ReadRoom}) {
      // The read runs in a child process, so its exit does not end the test run and this process
      // keeps its own arena. The text is matched against the child's stderr.
      EXPECT_EXIT(ReadWithFree(reader, record.bytes, need - 4, 0), testing::ExitedWithCode(1),
                  testing::HasSubstr(text));
    }
  }
}

}  // namespace
