/*
 * Turns a level description into the bytes of a level file, checks a description for broken
 * references, and builds a very small level. Room geometry and meshes are first flattened into
 * lists of 16-bit words, which the description stores and the file writer copies out with a count
 * in front. The order of the writer's calls is the file layout, and it notes the offset at which
 * each block starts. Checking is a separate step that the writer does not run, so a caller that
 * wants it must ask for it. Zones left empty are filled in during writing by a callback, for which
 * the flood fill here has a fitting shape.
 */
#include "tools/level_writer.h"

#include <cstdlib>
#include <queue>
#include <utility>

#include "base/byte_writer.h"
#include "world/level_checks.h"

namespace tools {

namespace {

// Layout of a face list: a 16-bit count, then for each face its vertex indexes and its texture.
// Nothing in the words says whether the faces are quads or triangles; a reader knows it from the
// list's place in the sequence, so callers must keep that order.
template <class T>
void Append(std::vector<int16_t>& words, const std::vector<T>& faces) {
  words.push_back(static_cast<int16_t>(faces.size()));
  for (const T& f : faces) {
    for (int16_t v : f.vertex) words.push_back(v);
    words.push_back(f.texture);
  }
}

void AppendVector(std::vector<int16_t>& words, const ShortVector& v) {
  words.insert(words.end(), {v.x, v.y, v.z});
}

// Writes no count, so the number of records must already stand in the file or follow from other
// fields, as with a room's sectors.
template <class T>
void WriteAll(ByteWriter& w, const std::vector<T>& records) {
  for (const T& r : records) WriteRecord(w, r);
}

template <class T>
void WriteCounted(ByteWriter& w, const std::vector<T>& records) {
  w.I32(static_cast<int32_t>(records.size()));
  WriteAll(w, records);
}

void WriteWords(ByteWriter& w, const std::vector<int16_t>& words) {
  for (int16_t v : words) w.I16(v);
}
void WriteWords(ByteWriter& w, const std::vector<uint16_t>& words) {
  for (uint16_t v : words) w.U16(v);
}

// A 32-bit count of 16-bit words, then the words.
template <class Word>
void WriteCountedWords(ByteWriter& w, const std::vector<Word>& words) {
  w.I32(static_cast<int32_t>(words.size()));
  WriteWords(w, words);
}

// Geometry is counted in 32 bits, while doors, lights and statics have 16-bit counts. The sectors
// have none of their own: a reader multiplies the two grid sizes, so a sector vector of another
// length would shift everything after it.
void WriteRoom(ByteWriter& w, const LevelRoom& room) {
  w.I32(room.x);
  w.I32(room.z);
  w.I32(room.vertical_bound[0]);
  w.I32(room.vertical_bound[1]);
  WriteCountedWords(w, room.geometry);
  w.I16(static_cast<int16_t>(room.doors.size()));
  WriteAll(w, room.doors);
  w.I16(room.z_sectors);
  w.I16(room.x_sectors);
  WriteAll(w, room.sectors);
  w.I16(room.ambient);
  w.I16(static_cast<int16_t>(room.lights.size()));
  WriteAll(w, room.lights);
  w.I16(static_cast<int16_t>(room.statics.size()));
  WriteAll(w, room.statics);
  w.I16(room.flipped_room);
  w.U16(room.flags);
}

// Compares as signed 64-bit values, so -1 fails the test where it would otherwise turn into a huge
// unsigned number.
bool InRange(int64_t value, size_t count) {
  return value >= 0 && value < static_cast<int64_t>(count);
}

// The boxes a box's overlap list names, or nothing when the list runs off the block.
std::vector<int> OverlapsOf(const LevelDescription& level, size_t box, bool* ok) {
  std::vector<int> out;
  // Reads up to and including the first word with the last mark, so a list has at least one word.
  // `ok` is only ever cleared here, and the caller must set it beforehand. The box numbers are
  // returned unchecked, and a list that runs off the block still yields those read so far.
  size_t at = BoxFirstOverlap(level.boxes[box].overlap_index);
  for (;; ++at) {
    if (at >= level.overlaps.size()) {
      *ok = false;
      return out;
    }
    out.push_back(OverlapBoxOf(level.overlaps[at]));
    if (level.overlaps[at] & kOverlapLast) return out;
  }
}

// A sector's portal entry, or -1.
int PortalOf(const LevelDescription& level, const Sector& sector) {
  // Index 0 means the sector has no list. A slope entry takes two words, so the search steps over
  // it by two; any other kind before a portal ends the search. For slope, slope word, portal, room
  // from index 5, it looks at words 5 and 7 and returns word 8.
  for (size_t at = sector.floor_data_index; at != 0 && at + 1 < level.floor_data.size();) {
    const uint16_t function = level.floor_data[at];
    const int kind = FloorEntryKindOf(function);
    if (kind == kFloorPortal) return level.floor_data[at + 1];
    if (kind != kFloorSlope && kind != kCeilingSlope) return -1;
    if (IsLastFloorWord(function)) return -1;
    at += 2;
  }
  return -1;
}

// Sector heights are stored in height steps, so the no-height value is divided down to the same
// unit.
constexpr int8_t kWallHeight = kNoHeight / kHeightStep;

}  // namespace

// Order: vertices, quads, triangles, sprites, each behind its own 16-bit count. Four vertices, one
// quad, one triangle and no sprites take 17 + 6 + 5 + 1 = 29 words.
std::vector<int16_t> EncodeRoomGeometry(const RoomGeometry& g) {
  std::vector<int16_t> words;
  words.push_back(static_cast<int16_t>(g.vertices.size()));
  for (const RoomVertex& v : g.vertices) words.insert(words.end(), {v.x, v.y, v.z, v.shade});
  Append(words, g.quads);
  Append(words, g.triangles);
  words.push_back(static_cast<int16_t>(g.sprites.size()));
  for (const RoomSprite& s : g.sprites) words.insert(words.end(), {s.vertex, s.sprite});
  return words;
}

std::vector<int16_t> EncodeObjectMesh(const ObjectMesh& m) {
  std::vector<int16_t> words;
  AppendVector(words, m.centre);
  words.push_back(m.radius);
  words.push_back(m.flags);
  words.push_back(static_cast<int16_t>(m.vertices.size()));
  for (const ShortVector& v : m.vertices) AppendVector(words, v);
  // The sign of this count tells a reader what follows: positive for normals, negative for shades,
  // so four shades are announced by -4. When a mesh has both, the normals are written and the
  // shades are left out.
  if (!m.normals.empty()) {
    words.push_back(static_cast<int16_t>(m.normals.size()));
    for (const ShortVector& n : m.normals) AppendVector(words, n);
  } else {
    words.push_back(static_cast<int16_t>(-static_cast<int>(m.shades.size())));
    words.insert(words.end(), m.shades.begin(), m.shades.end());
  }
  Append(words, m.textured_quads);
  Append(words, m.textured_triangles);
  Append(words, m.coloured_quads);
  Append(words, m.coloured_triangles);
  return words;
}

// The pointer is a byte offset, twice the word count, and must be taken before the new words are
// appended. The returned index is the mesh's place in the pointer table, which stays the same if
// the mesh is later replaced.
int16_t LevelDescription::AddMesh(const ObjectMesh& mesh) {
  mesh_pointers.push_back(static_cast<int32_t>(mesh_words.size() * 2));
  const std::vector<int16_t> words = EncodeObjectMesh(mesh);
  mesh_words.insert(mesh_words.end(), words.begin(), words.end());
  return static_cast<int16_t>(mesh_pointers.size() - 1);
}

// Appends the new mesh and moves only this one pointer. The old words stay where they are, so the
// offsets of all other meshes remain valid. An index outside the table, negative ones included,
// makes `at` throw.
void LevelDescription::ReplaceMesh(int16_t index, const ObjectMesh& mesh) {
  mesh_pointers.at(static_cast<size_t>(index)) = static_cast<int32_t>(mesh_words.size() * 2);
  const std::vector<int16_t> words = EncodeObjectMesh(mesh);
  mesh_words.insert(mesh_words.end(), words.begin(), words.end());
}

// Does a breadth-first search over the overlap lists, three times with different step limits. The
// unnamed flag has no effect, so both zone maps come out the same.
ZoneSet FloodFillZones(const LevelDescription& level, bool) {
  const size_t count = level.boxes.size();
  ZoneSet zones;
  auto fill = [&](std::vector<int16_t>& zone, int max_step) {
    zone.assign(count, -1);
    int16_t next_zone = 0;
    for (size_t start = 0; start < count; ++start) {
      // Every box not reached yet opens a new zone, so zones are numbered from 0 in the order of
      // their lowest box.
      if (zone[start] != -1) continue;
      std::queue<size_t> open;
      open.push(start);
      zone[start] = next_zone;
      while (!open.empty()) {
        const size_t box = open.front();
        open.pop();
        bool ok = true;
        for (int other : OverlapsOf(level, box, &ok)) {
          // The range test comes first because the box number is then used as an index. A box is
          // marked when it is pushed, not when it is popped, which keeps it from entering the
          // queue twice.
          if (!InRange(other, count) || zone[other] != -1) continue;
          const int step = std::abs(level.boxes[other].height - level.boxes[box].height);
          // The limit applies between neighbours and not across the zone: a stair of single steps
          // is one ground zone even if its ends lie many steps apart. A negative limit turns the
          // test off, which is how the fly zones ignore height.
          if (max_step >= 0 && step > max_step) continue;
          zone[other] = next_zone;
          open.push(other);
        }
      }
      ++next_zone;
    }
  };
  fill(zones.ground, kHeightStep);
  fill(zones.ground2, 2 * kHeightStep);
  fill(zones.fly, -1);
  return zones;
}

// The end flag is left off here and in the other builders. Which entry comes last is known only
// when the list is appended, and `Append` sets the flag then.
FloorList& FloorList::Portal(int room) {
  entries_.push_back({FloorFunction(kFloorPortal, 0, false), static_cast<uint16_t>(room)});
  return *this;
}

FloorList& FloorList::FloorSlope(int z_slope, int x_slope) {
  entries_.push_back({FloorFunction(kFloorSlope, 0, false), SlopeWord(z_slope, x_slope)});
  return *this;
}

FloorList& FloorList::CeilingSlope(int z_slope, int x_slope) {
  entries_.push_back({FloorFunction(kCeilingSlope, 0, false), SlopeWord(z_slope, x_slope)});
  return *this;
}

// The actions form a list of their own inside the entry, with its own end mark on the last action.
// This is separate from the mark on the function word, which closes the sector's whole list.
FloorList& FloorList::Trigger(int trigger_kind, uint16_t setup_word,
                              const std::vector<Action>& actions) {
  std::vector<uint16_t> entry{FloorFunction(kFloorTrigger, trigger_kind, false), setup_word};
  for (size_t i = 0; i < actions.size(); ++i) {
    const bool last = i + 1 == actions.size();
    const Action& a = actions[i];
    // A camera action takes two words, and the end mark belongs on the second, so the first is
    // written without it even when the camera is the last action.
    if (a.action == kActionCamera) {
      entry.push_back(TriggerActionWord(a.action, a.operand, false));
      entry.push_back(static_cast<uint16_t>(a.camera_word | (last ? kFloorEnd : 0)));
    } else {
      entry.push_back(TriggerActionWord(a.action, a.operand, last));
    }
  }
  entries_.push_back(std::move(entry));
  return *this;
}

FloorList& FloorList::Deadly() {
  entries_.push_back({FloorFunction(kFloorDeadly, 0, false)});
  return *this;
}

// Returns the index of the list's first word, for a sector to store. `last` follows the start of
// each entry, so the end flag lands on the final function word and not on an operand. A slope and
// a portal appended to one existing word fill words 1 to 4, return 1 and get the flag on word 3.
uint16_t FloorList::Append(std::vector<uint16_t>& floor_data) const {
  const auto index = static_cast<uint16_t>(floor_data.size());
  size_t last = index;
  for (const std::vector<uint16_t>& entry : entries_) {
    last = floor_data.size();
    floor_data.insert(floor_data.end(), entry.begin(), entry.end());
  }
  // An empty list has no function word to mark and appends nothing.
  if (!entries_.empty()) floor_data[last] |= kFloorEnd;
  return index;
}

// `block` has to be called before the block's first byte is written, since it records the current
// size as the offset.
WrittenLevel WriteLevel(const LevelDescription& level, const ZoneBuilder& zone_builder) {
  WrittenLevel out;
  ByteWriter w;
  auto block = [&](const char* name) { out.blocks.push_back({name, w.size()}); };

  block("version");
  w.I32(level.version);
  block("texture pages");
  w.I32(static_cast<int32_t>(level.texture_pages.size()));
  for (const auto& page : level.texture_pages) w.Bytes(page);
  block("spare word");
  w.I32(0);
  block("rooms");
  w.I16(static_cast<int16_t>(level.rooms.size()));
  for (const LevelRoom& room : level.rooms) WriteRoom(w, room);
  block("floor data");
  WriteCountedWords(w, level.floor_data);
  block("mesh words");
  WriteCountedWords(w, level.mesh_words);
  block("mesh pointers");
  w.I32(static_cast<int32_t>(level.mesh_pointers.size()));
  for (int32_t offset : level.mesh_pointers) w.I32(offset);
  block("animations");
  WriteCounted(w, level.anims);
  block("state changes");
  WriteCounted(w, level.changes);
  block("change ranges");
  WriteCounted(w, level.ranges);
  block("animation commands");
  WriteCountedWords(w, level.commands);
  block("bone words");
  w.I32(static_cast<int32_t>(level.bones.size()));
  for (int32_t b : level.bones) w.I32(b);
  block("frame words");
  WriteCountedWords(w, level.frames);
  block("objects");
  WriteCounted(w, level.objects);
  block("static objects");
  WriteCounted(w, level.statics);
  block("object textures");
  WriteCounted(w, level.object_textures);
  block("sprite textures");
  WriteCounted(w, level.sprite_textures);
  block("sprite sequences");
  WriteCounted(w, level.sprite_sequences);
  block("level cameras");
  WriteCounted(w, level.cameras);
  block("sound sources");
  WriteCounted(w, level.sound_sources);
  block("boxes");
  WriteCounted(w, level.boxes);
  block("overlaps");
  WriteCountedWords(w, level.overlaps);
  block("zones");
  // The zone arrays carry no counts; a reader takes their length from the number of boxes. Zones
  // given by hand must therefore hold one value per box in each of the three arrays.
  for (int map = 0; map < 2; ++map) {
    const ZoneSet& given = level.zones[map];
    // Only an empty ground array sends the map to the builder, which is told whether it is the
    // second map. Otherwise all three given arrays are written as they are.
    const ZoneSet zones = given.ground.empty() ? zone_builder(level, map == 1) : given;
    WriteWords(w, zones.ground);
    WriteWords(w, zones.ground2);
    WriteWords(w, zones.fly);
  }
  block("animated textures");
  WriteCountedWords(w, level.animated_textures);
  block("items");
  WriteCounted(w, level.items);
  block("depth cue");
  // This table and the palette are written without counts, so their sizes must be known to the
  // reader.
  for (const auto& row : level.depth_cue) w.Bytes(row);
  block("palette");
  for (const auto& colour : level.palette) w.Bytes(colour);
  block("cinematic frames");
  // The cinematic frames and the demo input have 16-bit counts, unlike the 32-bit ones of most
  // blocks above.
  w.I16(static_cast<int16_t>(level.cinematic_frames.size()));
  WriteAll(w, level.cinematic_frames);
  block("demo input");
  w.I16(static_cast<int16_t>(level.demo.size()));
  w.Bytes(level.demo);
  // Without samples the file simply ends after the demo input; no empty block or zero count is
  // written.
  if (level.has_samples) {
    block("sound samples");
    const LevelSamples& s = level.samples;
    for (int16_t entry : s.effect_map) w.I16(entry);
    WriteCounted(w, s.infos);
    w.I32(static_cast<int32_t>(s.data.size()));
    w.Bytes(s.data);
    w.I32(static_cast<int32_t>(s.offsets.size()));
    for (int32_t offset : s.offsets) w.I32(offset);
  }
  out.bytes = std::move(w.bytes());
  return out;
}

// Collects everything it finds instead of stopping at the first problem; an empty result means
// that none of these tests failed. Where a broken value would be used as an index further on, the
// loop moves to the next element after reporting it.
std::vector<std::string> CheckLevel(const LevelDescription& level) {
  std::vector<std::string> problems;
  auto problem = [&](const std::string& text) { problems.push_back(text); };
  const size_t rooms = level.rooms.size();

  if (level.texture_pages.empty() || level.texture_pages.size() > kMaxTexturePages) {
    problem("texture pages: need 1 to 32 pages");
  }
  for (const auto& page : level.texture_pages) {
    if (page.size() != kTexturePageSize) problem("texture pages: a page is not 256 x 256");
  }
  if (level.floor_data.empty() || level.floor_data[0] != 0) {
    problem("floor data: word 0 must be present and unused");
  }

  const FloorLimits limits{static_cast<int32_t>(rooms), static_cast<int32_t>(level.items.size()),
                           static_cast<int32_t>(level.cameras.size())};
  for (size_t r = 0; r < rooms; ++r) {
    const LevelRoom& room = level.rooms[r];
    const std::string name = "rooms: room " + std::to_string(r) + ": ";
    // The sector loops below index by these sizes, so a room whose grid does not match is reported
    // and skipped before they run.
    if (room.z_sectors < 1 || room.x_sectors < 1 ||
        room.sectors.size() != static_cast<size_t>(room.z_sectors * room.x_sectors)) {
      problem(name + "sector grid does not match its size");
      continue;
    }
    for (const RoomDoor& door : room.doors) {
      if (!InRange(door.room, rooms)) {
        problem(name + "door to a missing room");
        continue;
      }
      bool back = false;
      // Doors must come in pairs. Any door of the other room that leads back here is enough;
      // positions are not compared.
      for (const RoomDoor& other : level.rooms[door.room].doors) back |= other.room == int(r);
      if (!back) problem(name + "door without a door back");
    }
    if (room.flipped_room != -1 && !InRange(room.flipped_room, rooms)) {
      problem(name + "flipped room is missing");
    }
    for (const RoomStaticMesh& m : room.statics) {
      if (m.static_number >= kNumberStaticObjects) problem(name + "static number out of range");
    }
    for (int xi = 0; xi < room.x_sectors; ++xi) {
      for (int zi = 0; zi < room.z_sectors; ++zi) {
        // Sectors are stored column by column with z running fastest: in a grid with four z
        // sectors, x 2 and z 1 is element 9.
        const Sector& s = room.sectors[zi + xi * room.z_sectors];
        const std::string at =
            name + "sector (" + std::to_string(xi) + ", " + std::to_string(zi) + "): ";
        if (s.floor_data_index &&
            !CheckFloorList(level.floor_data.data(), static_cast<int32_t>(level.floor_data.size()),
                            s.floor_data_index, limits, true)) {
          problem(at + "floor data list is malformed");
        }
        if (s.box != -1 && !InRange(s.box, level.boxes.size())) problem(at + "box out of range");
        if ((s.room_below != kNoRoom && s.room_below >= rooms) ||
            (s.room_above != kNoRoom && s.room_above >= rooms)) {
          problem(at + "room below or above is missing");
        }
        const bool edge =
            xi == 0 || zi == 0 || xi == room.x_sectors - 1 || zi == room.z_sectors - 1;
        // A square on the border must be solid or carry a portal to another room. A portal behind
        // slope entries counts too, as `PortalOf` steps over those.
        if (edge && s.floor != kWallHeight && PortalOf(level, s) < 0) {
          problem(at + "edge square is neither solid nor a portal");
        }
      }
    }
  }

  for (size_t m = 0; m < level.mesh_pointers.size(); ++m) {
    const int32_t offset = level.mesh_pointers[m];
    // Offsets are in bytes and the data in 16-bit words, so an odd offset is refused and the rest
    // is halved before the range test.
    if (offset < 0 || offset % 2 || !InRange(offset / 2, level.mesh_words.size())) {
      problem("mesh pointers: mesh " + std::to_string(m) + " outside the mesh words");
    }
  }
  const size_t anims = level.anims.size();
  for (size_t a = 0; a < anims; ++a) {
    const Anim& anim = level.anims[a];
    const std::string name = "animations: anim " + std::to_string(a) + ": ";
    if (anim.frame_base % 2 || !InRange(anim.frame_base / 2, level.frames.size())) {
      problem(name + "frame offset outside the frames");
    }
    if (anim.interval < 1) problem(name + "keyframe interval below 1");
    if (!InRange(anim.next_anim, anims)) problem(name + "next animation out of range");
    // The first index is looked at only when there are changes, so an animation without any may
    // hold any value there.
    if (anim.change_count && (anim.first_change < 0 ||
                              anim.first_change + anim.change_count > int(level.changes.size()))) {
      problem(name + "state changes out of range");
    }
    if (anim.command_count &&
        (anim.first_command < 0 || anim.first_command >= int(level.commands.size()))) {
      problem(name + "commands out of range");
    }
  }
  for (const AnimStateChange& c : level.changes) {
    if (c.first_range < 0 || c.first_range + c.range_count > int(level.ranges.size())) {
      problem("state changes: ranges out of range");
    }
  }
  for (const AnimRange& r : level.ranges) {
    if (!InRange(r.next_anim, anims)) problem("change ranges: animation out of range");
  }
  for (const ObjectRecord& o : level.objects) {
    const std::string name = "objects: object " + std::to_string(o.object_number) + ": ";
    if (!InRange(o.object_number, kNumberObjects)) problem(name + "number out of range");
    if (o.mesh_count < 0 || o.first_mesh < 0 ||
        o.first_mesh + o.mesh_count > int(level.mesh_pointers.size())) {
      problem(name + "meshes out of range");
    }
    // The links join each mesh after the first to the object, so n meshes need n - 1 of them and
    // an object with a single mesh needs no bone index.
    if (o.mesh_count > 1 &&
        (o.bone_index < 0 ||
         o.bone_index + kBoneLinkWords * (o.mesh_count - 1) > int(level.bones.size()))) {
      problem(name + "bones out of range");
    }
    if (!InRange(o.anim_index, anims)) problem(name + "animation out of range");
  }
  for (const ObjectTexture& t : level.object_textures) {
    if (t.texture_page >= level.texture_pages.size()) problem("object textures: page missing");
  }
  for (const SpriteTexture& t : level.sprite_textures) {
    if (t.texture_page >= level.texture_pages.size()) problem("sprite textures: page missing");
  }

  for (size_t b = 0; b < level.boxes.size(); ++b) {
    bool ok = true;
    // Overlaps must be mutual: if box 0 names box 1, the list of box 1 has to name box 0.
    for (int other : OverlapsOf(level, b, &ok)) {
      if (!InRange(other, level.boxes.size())) {
        problem("overlaps: box " + std::to_string(b) + " overlaps a missing box");
        continue;
      }
      // This flag is not looked at, because an unfinished list of the other box is reported when
      // the outer loop reaches that box.
      bool back_ok = true;
      bool back = false;
      for (int o : OverlapsOf(level, other, &back_ok)) back |= o == int(b);
      if (!back) {
        problem("overlaps: box " + std::to_string(b) + " overlaps box " + std::to_string(other) +
                " but not the other way");
      }
    }
    // Tested after the loop, so the boxes read before the list ran off the block are still
    // checked.
    if (!ok) problem("overlaps: list of box " + std::to_string(b) + " has no end");
  }
  if (level.boxes.empty()) problem("boxes: a level needs at least one box");

  for (size_t i = 0; i < level.items.size(); ++i) {
    const ItemRecord& item = level.items[i];
    const std::string name = "items: item " + std::to_string(i) + ": ";
    if (!InRange(item.object_number, kNumberObjects)) problem(name + "object out of range");
    if (!InRange(item.room, rooms)) {
      problem(name + "room out of range");
      continue;
    }
    const LevelRoom& room = level.rooms[item.room];
    // A position before the room's corner gives a negative difference, and the right shift keeps
    // it negative, so `InRange` rejects it along with positions past the far side.
    if (!InRange((item.x - room.x) >> kSectorShift, room.x_sectors) ||
        !InRange((item.z - room.z) >> kSectorShift, room.z_sectors)) {
      problem(name + "outside its room");
    }
  }
  if (level.items.size() > kNumberItems) problem("items: more than 256");
  if (level.demo.size() > kDemoBufferSize) problem("demo input: longer than the demo buffer");

  if (level.has_samples) {
    const LevelSamples& s = level.samples;
    // Only the upper bound is tested, so a negative entry is accepted as an effect without a
    // sample.
    for (int16_t entry : s.effect_map) {
      if (entry >= int(s.infos.size())) problem("sound samples: effect map entry out of range");
    }
    for (const SampleInfo& info : s.infos) {
      if (info.first_sample < 0 || info.first_sample >= int(s.offsets.size())) {
        problem("sound samples: info names a missing sample");
      }
    }
    for (int32_t offset : s.offsets) {
      if (!InRange(offset, s.data.size())) problem("sound samples: offset outside the data");
    }
    if (s.infos.empty() || s.data.empty() || s.offsets.empty()) {
      problem("sound samples: infos, data and samples must not be empty");
    }
  }
  return problems;
}

LevelDescription MinimalLevel() {
  LevelDescription level;
  level.texture_pages.assign(1, std::vector<uint8_t>(kTexturePageSize));
  // The cast keeps the low eight bits, so each row of 256 pixels runs from 0 to 255.
  for (int i = 0; i < kTexturePageSize; ++i) level.texture_pages[0][i] = static_cast<uint8_t>(i);

  LevelRoom room;
  room.vertical_bound[0] = 0;
  room.vertical_bound[1] = -4 * kHeightStep;
  room.z_sectors = room.x_sectors = 4;
  // The whole grid starts solid and the middle four squares are then opened, which leaves the
  // border ring as walls, as `CheckLevel` requires.
  room.sectors.assign(16, Sector{0, -1, kNoRoom, kWallHeight, kNoRoom, kWallHeight});
  for (int xi = 1; xi <= 2; ++xi) {
    for (int zi = 1; zi <= 2; ++zi) {
      // The box number follows the x column: column 1 belongs to box 0 and column 2 to box 1. The
      // ceiling at -4 steps matches the room's upper bound of -4 * kHeightStep.
      room.At(xi, zi) = Sector{0, static_cast<int16_t>(xi - 1), kNoRoom, 0, kNoRoom, -4};
    }
  }
  RoomGeometry geometry;
  geometry.vertices = {
      {1024, 0, 1024, 4096}, {3072, 0, 1024, 4096}, {3072, 0, 3072, 4096}, {1024, 0, 3072, 4096}};
  geometry.quads = {{{0, 1, 2, 3}, 0}};
  geometry.triangles = {{{0, 1, 2}, 0}};
  room.geometry = EncodeRoomGeometry(geometry);
  room.lights = {{2048, -512, 2048, 4096, 4096}};
  level.rooms.push_back(room);

  ObjectMesh mesh;
  mesh.radius = 64;
  mesh.vertices = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}, {0, 0, 64}};
  // One shade for each of the four vertices and no normals, so the encoder writes the negative
  // count.
  mesh.shades = {4096, 4096, 4096, 4096};
  mesh.textured_triangles = {{{0, 1, 2}, 0}};
  mesh.coloured_quads = {{{0, 1, 2, 3}, 7}};
  level.AddMesh(mesh);

  level.frames = {-64, 64, -64, 0, -64, 64, 0, 0, 0, 0, 0, 0};
  level.anims = {Anim{0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  level.objects = {ObjectRecord{0, 1, 0, 0, 0, 0}};
  level.object_textures = {
      ObjectTexture{0, 0, {{0, 0}, {0xff00, 0}, {0xff00, 0xff00}, {0, 0xff00}}}};
  level.sprite_textures = {SpriteTexture{0, 0, 0, 0x1000, 0x1000, -64, -64, 64, 64}};

  level.boxes = {Box{1024, 3072, 1024, 2048, 0, BoxOverlapField(0, 0)},
                 Box{1024, 3072, 2048, 3072, 0, BoxOverlapField(1, 0)}};
  // Each box has a list of one word, closed at once: word 0 belongs to box 0 and names box 1, word
  // 1 belongs to box 1 and names box 0.
  level.overlaps = {OverlapWord(1, true), OverlapWord(0, true)};
  level.items = {ItemRecord{0, 0, 1536, 0, 1536, 0, 0, 0}};

  for (int s = 0; s < kDepthCueRows; ++s) {
    // Each row maps a colour to itself, so the depth cue leaves colours unchanged at every
    // distance.
    for (int c = 0; c < kPaletteColours; ++c) level.depth_cue[s][c] = static_cast<uint8_t>(c);
  }
  for (int c = 0; c < kPaletteColours; ++c) {
    // Dividing by four fits the grey ramp into 6-bit levels: colour 100 becomes 25 and colour 255
    // becomes 63.
    const auto grey = static_cast<uint8_t>(c / 4);
    level.palette[c] = {grey, grey, grey};
  }

  // One 8-bit mono sample: a 44-byte RIFF header, then 64 bytes of a square wave.
  constexpr uint32_t kSampleBytes = 64;
  ByteWriter wav;
  wav.Text("RIFF");
  // A RIFF size leaves out the first eight bytes of the file: 44 of header plus 64 of data, less
  // 8, is 100.
  wav.U32(36 + kSampleBytes);
  wav.Text("WAVEfmt ");
  wav.U32(16);
  // Format 1 is plain PCM, followed by one channel. With one byte per sample frame, the byte rate
  // equals the sample rate of 11025.
  wav.U16(1);
  wav.U16(1);
  wav.U32(11025);
  wav.U32(11025);
  wav.U16(1);
  wav.U16(8);
  wav.Text("data");
  // The sound layer takes this field, less the header, as the sample's length.
  wav.U32(44 + kSampleBytes);
  // Bit 3 of the counter flips every eight samples, so the wave has a period of 16 bytes and runs
  // four times. Its two levels lie equally far from 0x80, the silent middle of unsigned 8-bit
  // sound.
  for (uint32_t i = 0; i < kSampleBytes; ++i) wav.U8(i & 8 ? 0xc0 : 0x40);
  level.samples.data = wav.bytes();
  level.samples.offsets = {0};
  level.samples.infos = {SampleInfo{0, 0x7fff, 0, 0}};
  // Effect 0 leads to info 0, that info to sample 0, and that sample to offset 0, so all three
  // tables must keep their first entry for the sound to be found.
  level.samples.effect_map[0] = 0;
  return level;
}

}  // namespace tools
