// The level checks' quick loops held to the plain ones over generated tables: each case is
// built good, then has at most one word set to a value on, just under or just over its limit
// (or far past it), so the answer is known from the making and both forms must give it.
// The tables sit between guard words that would fail any check, so a loop that reads past
// either end of its run gives a wrong answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "world/level_checks.h"
#include "world/level_encoding.h"

namespace {

using namespace check_loops;

class Draw {
 public:
  explicit Draw(uint32_t seed) : random_(seed) {}
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  template <class T, size_t N>
  T Of(const T (&values)[N]) {
    return values[Below(static_cast<int>(N))];
  }

 private:
  std::mt19937 random_;
};

// Values a word is set to when a case is spoilt, for a limit: on it, around it, at the sign
// boundary and the top.
uint16_t PlantedValue(Draw& draw, int limit) {
  const int values[] = {limit - 1, limit, limit + 1, 0x7fff, 0x8000, 0xffff, draw.Below(0x10000)};
  return static_cast<uint16_t>(draw.Of(values));
}

template <int corners>
void FacesAgree(uint32_t seed) {
  constexpr int kWords = corners + 1;
  Draw draw(seed);
  const int kLimits[] = {0, 1, 2, 3, 255, 256, 2047, 2048, 0x7fff, 0x8000};
  for (int i = 0; i < 3000; ++i) {
    const int count = draw.Below(42);
    const uint16_t corner_limit = static_cast<uint16_t>(draw.Of(kLimits));
    const uint16_t texture_limit = static_cast<uint16_t>(draw.Of(kLimits));
    // Guards of the worst word on both sides; the run starts at any word.
    const int lead = 1 + draw.Below(9);
    std::vector<int16_t> words(lead + count * kWords + 9, -1);
    int16_t* faces = words.data() + lead;
    bool fits = true;
    for (int w = 0; w < count * kWords; ++w) {
      const int limit = w % kWords == corners ? texture_limit : corner_limit;
      if (limit == 0) {
        fits = false;
        faces[w] = static_cast<int16_t>(draw.Below(3));
      } else {
        // Mostly small words, now and then the largest good one.
        faces[w] = static_cast<int16_t>(draw.Below(4) ? draw.Below(std::min(limit, 40)) : limit - 1);
      }
    }
    if (count > 0 && draw.Below(2)) {
      const int w = draw.Below(count * kWords);
      const int limit = w % kWords == corners ? texture_limit : corner_limit;
      const uint16_t value = PlantedValue(draw, limit);
      faces[w] = static_cast<int16_t>(value);
      fits = fits && value < limit;
    }
    SCOPED_TRACE(testing::Message() << "corners " << corners << " case " << i << " count "
                                    << count << " limits " << corner_limit << "/"
                                    << texture_limit);
    EXPECT_EQ(FacesWithinPlain<corners>(faces, count, corner_limit, texture_limit), fits);
    EXPECT_EQ(FacesWithin<corners>(faces, count, corner_limit, texture_limit), fits);
  }
}

TEST(LevelCheckLoops, FaceLimitsSeenEightFacesAtOnceAsFaceByFace) {
  FacesAgree<4>(1);
  FacesAgree<3>(2);
  FacesAgree<1>(3);
}

// The sector checks as the loader first wrote them, one field at a time.
bool LinksFitOneByOne(const Sector* sectors, int count, int32_t rooms, int32_t floor_words) {
  for (int s = 0; s < count; ++s) {
    const Sector& sector = sectors[s];
    if ((sector.room_below != kNoRoom && sector.room_below >= rooms) ||
        (sector.room_above != kNoRoom && sector.room_above >= rooms)) {
      return false;
    }
    if (sector.floor_data_index >= floor_words && sector.floor_data_index != 0) return false;
  }
  return true;
}

bool BoxesFitOneByOne(const Sector* sectors, int count, int32_t boxes) {
  for (int s = 0; s < count; ++s) {
    if (sectors[s].box != -1 && !(sectors[s].box >= 0 && sectors[s].box < boxes)) return false;
  }
  return true;
}

TEST(LevelCheckLoops, SectorLimitsSeenTwoSectorsAtOnceAsOneByOne) {
  Draw draw(4);
  const int32_t kRooms[] = {0, 1, 2, 100, 254, 255, 256, 1024};
  const int32_t kFloorWords[] = {0, 1, 2, 500, 0xffff, 0x10000, 70000};
  const int32_t kBoxes[] = {0, 1, 2, 300, 0x7fff, 0x8000, 0x8001, 70000};
  const uint8_t kRoomBytes[] = {kNoRoom, 0, 1, 99, 100, 253, 254};
  const uint16_t kFloorStarts[] = {0, 1, 2, 499, 500, 0x7fff, 0x8000, 0xfffe, 0xffff};
  const int16_t kBoxWords[] = {-1, -2, 0, 1, 299, 300, 0x7ffe, 0x7fff, -0x8000};
  for (int i = 0; i < 6000; ++i) {
    const int count = draw.Below(21);
    const int32_t rooms = draw.Of(kRooms), floor_words = draw.Of(kFloorWords);
    const int32_t boxes = draw.Of(kBoxes);
    const int lead = 1 + draw.Below(3);
    // Guards: rooms, floor data and box that no limit lets through.
    std::vector<Sector> run(lead + count + 3, Sector{0xffff, -2, 254, 0, 254, 0});
    Sector* sectors = run.data() + lead;
    for (int s = 0; s < count; ++s) {
      // Every field drawn from the values around the limits, or now and then all empty.
      Sector& sector = sectors[s];
      sector.floor = static_cast<int8_t>(draw.Below(256));
      sector.ceiling = static_cast<int8_t>(draw.Below(256));
      sector.room_below = draw.Below(3) ? kNoRoom : draw.Of(kRoomBytes);
      sector.room_above = draw.Below(3) ? kNoRoom : draw.Of(kRoomBytes);
      sector.floor_data_index = draw.Below(2) ? 0 : draw.Of(kFloorStarts);
      sector.box = draw.Below(2) ? -1 : draw.Of(kBoxWords);
      if (draw.Below(2)) {
        sector.room_below = sector.room_above = kNoRoom;
        sector.floor_data_index = 0;
        sector.box = -1;
      }
    }
    SCOPED_TRACE(testing::Message() << "case " << i << " count " << count << " rooms " << rooms
                                    << " floor words " << floor_words << " boxes " << boxes);
    EXPECT_EQ(SectorsWithin(sectors, count, LinkBounds(rooms, floor_words)),
              LinksFitOneByOne(sectors, count, rooms, floor_words));
    EXPECT_EQ(SectorsWithin(sectors, count, BoxBounds(boxes)),
              BoxesFitOneByOne(sectors, count, boxes));

    // The same run copied from its file bytes in one to three pieces (the copy seeing each
    // sector as it goes), into a block between guards the copy must leave alone.
    std::vector<uint8_t> bytes(count * kSectorBytes + 8, 0xee);
    for (int s = 0; s < count; ++s) {
      const Sector& sector = sectors[s];
      uint8_t* at = bytes.data() + s * kSectorBytes;
      at[0] = static_cast<uint8_t>(sector.floor_data_index);
      at[1] = static_cast<uint8_t>(sector.floor_data_index >> 8);
      at[2] = static_cast<uint8_t>(sector.box);
      at[3] = static_cast<uint8_t>(static_cast<uint16_t>(sector.box) >> 8);
      at[4] = sector.room_below;
      at[5] = static_cast<uint8_t>(sector.floor);
      at[6] = sector.room_above;
      at[7] = static_cast<uint8_t>(sector.ceiling);
    }
    const Sector guard{0x1234, 0x5678, 9, 10, 11, 12};
    std::vector<Sector> copy(count + 2, guard);
    RoomsSeen seen;
    for (int from = 0; from < count;) {
      const int piece = std::min(count - from, 1 + draw.Below(count));
      CopySectorsSeeing(bytes.data() + from * kSectorBytes, copy.data() + 1 + from, piece, seen);
      from += piece;
    }
    EXPECT_EQ(copy.front(), guard);
    EXPECT_EQ(copy.back(), guard);
    for (int s = 0; s < count; ++s) EXPECT_EQ(copy[1 + s], sectors[s]) << "sector " << s;
    EXPECT_EQ(SectorsSeenWithin(seen, LinkBounds(rooms, floor_words)),
              LinksFitOneByOne(sectors, count, rooms, floor_words));
    EXPECT_EQ(SectorsSeenWithin(seen, BoxBounds(boxes)), BoxesFitOneByOne(sectors, count, boxes));
  }
}

TEST(LevelCheckLoops, SectorFieldsOnTheirLimitsFailAndJustUnderPass) {
  // One field of one sector of a run of nine at a time, the others empty.
  struct Case {
    const char* field;
    int value;        // what the field is set to
    int32_t limit;    // the count it is held to
    bool fits;
  };
  const Case kCases[] = {
      {"room below", 9, 10, true},       {"room below", 10, 10, false},
      {"room above", 9, 10, true},       {"room above", 10, 10, false},
      {"room below", 254, 255, true},    {"room above", 254, 254, false},
      {"room below", kNoRoom, 0, true},  {"floor data", 0, 0, true},
      {"floor data", 99, 100, true},     {"floor data", 100, 100, false},
      {"floor data", 0xffff, 0x10000, true}, {"floor data", 0xffff, 0xffff, false},
      {"box", -1, 0, true},              {"box", 0, 0, false},
      {"box", 19, 20, true},             {"box", 20, 20, false},
      {"box", -2, 70000, false},         {"box", 0x7fff, 0x8000, true},
      {"box", 0x7fff, 0x7fff, false},    {"box", -0x8000, 70000, false},
  };
  for (const Case& c : kCases) {
    for (int at = 0; at < 9; ++at) {
      std::vector<Sector> sectors(9, Sector{0, -1, kNoRoom, 0, kNoRoom, 0});
      const std::string field = c.field;
      bool fits;
      if (field == "box") {
        sectors[at].box = static_cast<int16_t>(c.value);
        fits = SectorsWithin(sectors.data(), 9, BoxBounds(c.limit));
      } else {
        if (field == "room below") sectors[at].room_below = static_cast<uint8_t>(c.value);
        if (field == "room above") sectors[at].room_above = static_cast<uint8_t>(c.value);
        if (field == "floor data") sectors[at].floor_data_index = static_cast<uint16_t>(c.value);
        const bool rooms = field != "floor data";
        fits = SectorsWithin(sectors.data(), 9,
                             LinkBounds(rooms ? c.limit : 0, rooms ? 0 : c.limit));
      }
      EXPECT_EQ(fits, c.fits) << c.field << " " << c.value << " limit " << c.limit << " at "
                              << at;
    }
  }
}

TEST(LevelCheckLoops, DoorsSeenAllAtOnceAsOneByOne) {
  Draw draw(7);
  const int32_t kRooms[] = {0, 1, 2, 5, 1024, 0x7fff, 0x8000, 0x8001};
  const int16_t kRoomWords[] = {0, 1, 4, 5, 6, 1023, 1024, 0x7ffe, 0x7fff, -1, -0x8000};
  for (int i = 0; i < 3000; ++i) {
    const int count = draw.Below(7);
    const int32_t rooms = draw.Of(kRooms);
    std::vector<RoomDoor> doors(count + 1, RoomDoor{-1, {}, {}});  // the last one a guard
    for (int d = 0; d < count; ++d) doors[d].room = draw.Below(2) ? 0 : draw.Of(kRoomWords);
    bool plain = true;
    for (int d = 0; d < count; ++d) plain = plain && doors[d].room >= 0 && doors[d].room < rooms;
    EXPECT_EQ(DoorsLeadWithin(doors.data(), count, rooms), plain)
        << "case " << i << " count " << count << " rooms " << rooms;
    // Seen from their file bytes, two rooms' doors at a time (the other room's doors good).
    std::vector<uint8_t> bytes(count * kRoomDoorBytes);
    for (int d = 0; d < count; ++d) {
      bytes[d * kRoomDoorBytes] = static_cast<uint8_t>(doors[d].room);
      bytes[d * kRoomDoorBytes + 1] = static_cast<uint8_t>(static_cast<uint16_t>(doors[d].room) >> 8);
      for (int k = 2; k < kRoomDoorBytes; ++k) bytes[d * kRoomDoorBytes + k] = static_cast<uint8_t>(0xff - k);
    }
    RoomsSeen seen;
    const uint8_t other[kRoomDoorBytes] = {};
    if (rooms > 0) SeeDoors(other, 1, seen);
    SeeDoors(bytes.data(), count, seen);
    EXPECT_EQ(DoorsSeenWithin(seen, rooms), plain)
        << "case " << i << " count " << count << " rooms " << rooms;
  }
}

TEST(LevelCheckLoops, OverlapListsSurelyFitOnlyWhereTheWalkSaysSo) {
  Draw draw(5);
  for (int i = 0; i < 4000; ++i) {
    const int box_count = draw.Below(12);
    // Lists of one to four words, one per box, then maybe words no list reaches.
    std::vector<Box> boxes(box_count);
    std::vector<uint16_t> overlaps;
    for (Box& box : boxes) {
      box.overlap_index = BoxOverlapField(static_cast<int>(overlaps.size()), draw.Below(4));
      const int length = 1 + draw.Below(4);
      for (int k = 0; k < length; ++k) {
        overlaps.push_back(OverlapWord(draw.Below(std::max(box_count, 1)), k == length - 1));
      }
    }
    for (int extra = draw.Below(3); extra > 0; --extra) {
      overlaps.push_back(OverlapWord(draw.Below(box_count + 2), draw.Below(2)));
    }
    // Then spoilt: a word names a missing box, loses or gains its end, or a list starts
    // later or past the end.
    switch (draw.Below(6)) {
      case 0:
        if (!overlaps.empty()) {
          const int w = draw.Below(static_cast<int>(overlaps.size()));
          overlaps[w] = OverlapWord(box_count + draw.Below(2), overlaps[w] & kOverlapLast);
        }
        break;
      case 1:
        if (!overlaps.empty()) overlaps[draw.Below(static_cast<int>(overlaps.size()))] ^= kOverlapLast;
        break;
      case 2:
        if (box_count > 0) {
          Box& box = boxes[draw.Below(box_count)];
          box.overlap_index = BoxOverlapField(
              static_cast<int>(overlaps.size()) - draw.Below(3), box.overlap_index >> 14);
        }
        break;
      default:
        break;
    }
    const int32_t overlap_count = static_cast<int32_t>(overlaps.size());
    overlaps.push_back(OverlapWord(0, true));  // a guard that would end any list
    const bool plain = OverlapListsFitPlain(boxes.data(), box_count, overlaps.data(), overlap_count);
    const bool sure = OverlapListsSurelyFit(boxes.data(), box_count, overlaps.data(), overlap_count);
    EXPECT_TRUE(plain || !sure) << "case " << i;
  }
}

// Floor lists of one to three entries of every kind (unknown ones too), with operands on and
// around their limits, cut short at random; started anywhere, at the last word included.
TEST(LevelCheckLoops, FloorListsDecidedOnTheSpotAsWalked) {
  Draw draw(6);
  const FloorLimits limits{5, 3, 2};
  const int kKinds[] = {kFloorPortal, kFloorPortal, kFloorSlope, kCeilingSlope, kFloorTrigger,
                        kFloorDeadly, 0, 9, 0x41};
  for (int i = 0; i < 6000; ++i) {
    std::vector<uint16_t> data{0};
    const int entries = 1 + draw.Below(3);
    for (int e = 0; e < entries; ++e) {
      const bool last = e == entries - 1 ? draw.Below(8) != 0 : draw.Below(8) == 0;
      const int kind = draw.Of(kKinds);
      data.push_back(static_cast<uint16_t>(kind | draw.Below(4) << 8 | (last ? kFloorEnd : 0)));
      if (kind == kFloorTrigger) {
        data.push_back(static_cast<uint16_t>(draw.Below(0x10000)));
        data.push_back(TriggerActionWord(kActionObject, draw.Below(5), true));
      } else {
        data.push_back(static_cast<uint16_t>(draw.Below(4) ? draw.Below(7) : 0x8000 + draw.Below(5)));
      }
    }
    const int32_t count = static_cast<int32_t>(data.size()) - draw.Below(3);
    const int32_t index = draw.Below(4) ? 1 : draw.Below(static_cast<int>(data.size()) + 1);
    EXPECT_EQ(FloorListFits(data.data(), count, index, limits),
              CheckFloorList(data.data(), count, index, limits, false))
        << "case " << i << " index " << index << " count " << count;
  }
}

}  // namespace
