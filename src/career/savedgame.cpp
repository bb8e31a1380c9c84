// Writing and reading saved games: the "GAM:" chunk and the order of its
// owners' records.
#include "career/savedgame.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/lurecamera.h"
#include "app/gamehooks.h"
#include "app/popups.h"
#include "app/shellsettings.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "applib/sessionfacts.h"
#include "base/gsbfile.h"
#include "base/strings.h"
#include "career/circuit.h"
#include "career/player.h"
#include "career/savefiles.h"
#include "career/savelist.h"
#include "career/tournament.h"
#include "core/stream.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fishmanager.h"
#include "fishing/lakesound.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/pole.h"
#include "screens/castpage.h"
#include "screens/frontend.h"
#include "screens/livewell.h"
#include "screens/lurepage.h"
#include "screens/messagebox.h"
#include "screens/rodpage.h"
#include "screens/simpanel.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace career {

SavedGameState gSavedGame;

bool SavedGameParts::SaveCastType(StreamIO* stream) const { return ::SaveCastType(stream); }
bool SavedGameParts::LoadCastType(StreamIO* stream) const { return ::LoadCastType(stream); }
bool SavedGameParts::SaveRodSelection(StreamIO* stream) const { return ::SaveRodSelection(stream); }
bool SavedGameParts::LoadRodSelection(StreamIO* stream) const { return ::LoadRodSelection(stream); }
bool SavedGameParts::SaveFishPopulation(StreamIO* stream) const { return fishing::SaveFishPopulation(stream); }
bool SavedGameParts::LoadFishPopulation(StreamIO* stream) const { return fishing::LoadFishPopulation(stream); }
bool SavedGameParts::SaveLiveWell(StreamIO* stream) const { return screens::SaveLiveWell(stream); }
bool SavedGameParts::LoadLiveWell(StreamIO* stream) const { return screens::LoadLiveWell(stream); }
bool SavedGameParts::SaveTournament(StreamIO* stream) const { return gTournament.Save(stream); }
bool SavedGameParts::LoadTournament(StreamIO* stream) const { return gTournament.Load(stream); }
void SavedGameParts::SetGameKind(i32 kind) const { SetFrontEndGameType(kind); }
void SavedGameParts::SelectBoatMotor(i32 motor) const { screens::SelectBoatMotor(motor); }
i32 SavedGameParts::Ask(i32 question, i32 button1, i32 button2) const {
    return ShowGenericMessage(question, button1, button2, 0, 0);
}

namespace {

// The view settings of version 3 are applied as their commands apply them;
// this lure-camera value stands for the camera off.
constexpr u32 kLureCamOffValue = 3;
// The player-file question: the main string table's fourteenth group
// (question, then the two button labels).
constexpr i32 kWaypointQuestionGroup = 14;

// Writes go straight into the open chunk of the file; every write is
// checked and the first failure sticks.
class ChunkWriter : public StreamIO {
public:
    explicit ChunkWriter(GSFile& file) : file_(file) {}
    bool Write(u32 size, const void* data) override {
        if (status != STRM_OK) return false;
        if (size > 0 && file_.Write(data, size) != size) {
            status = STRM_IO_ERROR;
            return false;
        }
        lastCount = size;
        return true;
    }
    bool Read(u32, void*) override { return false; }
    u32 GetPosition() override {
        const i32 at = file_.Tell();
        return at < 0 ? 0 : static_cast<u32>(at);
    }
    u32 GetCapability(i32 what) override { return what == STRM_CAP_WRITE || what == STRM_CAP_POSITION ? 1 : 0; }
    // A write to the file failed.
    bool Failed() const { return status != STRM_OK; }

private:
    GSFile& file_;
};

bool WriteText(StreamIO* s, const char* text, u32 maxBytes) {
    const u32 length = StrLen(text);
    const u32 n = length + 1 <= maxBytes ? length : maxBytes - 1;
    const u8 nul = 0;
    return s->Write(n, text) && s->Write(1, &nul);
}

// A text of at most maxBytes; a field of maxBytes without its NUL ends the
// text there (as the listing reads it). False when the stream ends first.
bool ReadText(StreamIO* s, u32 maxBytes, std::string* out) {
    out->clear();
    for (u32 i = 0; i < maxBytes; ++i) {
        char c = 0;
        if (!s->ReadValue(&c)) return false;
        if (c == '\0') return true;
        out->push_back(c);
    }
    return true;
}

bool WriteU16(StreamIO* s, u32 v) { return s->WriteValue(static_cast<u16>(v)); }
bool ReadU16(StreamIO* s, u32* v) {
    u16 x = 0;
    if (!s->ReadValue(&x)) return false;
    *v = x;
    return true;
}

i32 CurrentGender() {
    return fishing::gCaster != nullptr ? fishing::gCaster->gender : gShellSettings.gender;
}

template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    StrNCopy(field, text.c_str(), N - 1);
    field[N - 1] = 0;
}

bool WriteBoat(StreamIO* s) {
    if (fishing::gBoat != nullptr) return fishing::gBoat->Save(s);
    // No boat: a record the boat's reader takes (version, position and
    // rotation all zero).
    u8 record[kSavedBoatBytes] = {};
    record[0] = static_cast<u8>(fishing::kBoatRecordVersion);
    return s->Write(kSavedBoatBytes, record);
}

bool ReadBoat(StreamIO* s) {
    if (fishing::gBoat != nullptr) return fishing::gBoat->Load(s);
    u8 record[kSavedBoatBytes];
    return s->Read(kSavedBoatBytes, record);
}

bool WriteLure(StreamIO* s) {
    if (fishing::gLure != nullptr) return fishing::gLure->Save(s);
    const fishing::Lure scratch;
    return scratch.Save(s);
}

bool ReadLure(StreamIO* s) {
    if (fishing::gLure != nullptr) return fishing::gLure->Load(s);
    fishing::Lure scratch;
    return scratch.Load(s);
}

// Writes the fields in order; the name of the first record its owner could
// not write, or null when every one was written.
const char* WriteFields(StreamIO* s, i32 kind, const SavedGameParts& parts) {
    const auto heading = [&] {
        return WriteU16(s, kSavedGameVersion) && WriteU16(s, static_cast<u32>(kind)) &&
               WriteText(s, gPlayer.facts->name, sizeof gPlayer.facts->name) &&
               WriteText(s, gSavedGame.description.c_str(), kSavedDescriptionBytes) &&
               s->WriteValue(static_cast<u32>(gSavedGame.resumeScreen));
    };
    const auto view = [&] {
        const i32 motor = fishing::gBoat != nullptr ? fishing::gBoat->GetMotorKind() : fishing::kTrollingMotor;
        const u32 lureCam =
            gShellSettings.lureCamOff ? kLureCamOffValue : static_cast<u32>(gShellSettings.lureCamDistance);
        return WriteText(s, FormatReelSpeed(fishing::gPoleSettings.reelSpeed).c_str(), kSavedReelSpeedBytes) &&
               WriteU16(s, static_cast<u32>(CurrentGender())) &&
               WriteU16(s, static_cast<u32>(fishing::GetCameraView())) && WriteU16(s, static_cast<u32>(motor)) &&
               WriteU16(s, lureCam);
    };
    const bool tournament = kind == 1 || kind == 2, circuit = kind == 2;
    const std::pair<const char*, std::function<bool()>> records[] = {
        {"heading", heading},
        {"lake", [&] { return world::WriteLakeState(s); }},
        {"weather", [&] { return world::gLake != nullptr && world::gLake->weather.Write(s); }},
        {"player information", [&] { return gPlayer.WriteInfo(s); }},
        {"angler", [&] { return fishing::Caster::Save(s); }},
        {"cast", [&] { return parts.SaveCastType(s); }},
        {"boat", [&] { return WriteBoat(s); }},
        {"rod and reel", [&] { return fishing::Pole::Save(s); }},
        {"rod choice", [&] { return parts.SaveRodSelection(s); }},
        {"lure", [&] { return WriteLure(s); }},
        {"fish population", [&] { return parts.SaveFishPopulation(s); }},
        {"live well", [&] { return parts.SaveLiveWell(s); }},
        {"waypoints", [&] { return gPlayer.WriteWaypointList(s); }},
        {"tournament", [&] { return !tournament || parts.SaveTournament(s); }},
        {"circuit", [&] { return !circuit || gCircuit.Save(s); }},
        {"window places", [&] { return WritePopupPlacements(s); }},
        {"view settings", view},
    };
    for (const auto& [record, write] : records)
        if (!write()) return record;
    return nullptr;
}

// The player file learns the current waypoints when it has none for the lake.
void UpdatePlayerFile() {
    Player scratch;
    std::memcpy(scratch.facts->name, gPlayer.facts->name, sizeof scratch.facts->name);
    scratch.named = scratch.facts->name[0] != '\0' ? 1 : 0;
    if (scratch.named == 0 || scratch.LoadWaypoints()) return;
    // A failure here leaves the saved game itself sound; the player file is
    // tried again at the next save.
    (void)gPlayer.SaveWaypoints(gPlayer.FileName().c_str());
}

// The saved list against the player file's list of the lake: the file's
// list is taken when it holds every saved waypoint, else the player chooses.
void CheckPlayerFile(const SavedGameParts& parts) {
    const std::string file = gPlayer.FileName();
    WaypointList fromFile;
    if (file.empty() || !fromFile.LoadFromFile(file.c_str())) return;
    bool reload = gPlayer.waypoints.Covers(fromFile);
    if (!reload) {
        const u32 group = FindTextGroup(kGameTextFirstId, '#', kWaypointQuestionGroup);
        // The group's first text names the tournament kind; the question
        // and its two buttons follow.
        const u32 question = group != 0 ? group + 1 : 0, first = group != 0 ? group + 2 : 0,
                  second = group != 0 ? group + 3 : 0;
        reload = parts.Ask(static_cast<i32>(question), static_cast<i32>(first), static_cast<i32>(second)) == 1;
    }
    if (reload) {
        gPlayer.waypoints.LoadFromFile(file.c_str());
        gPlayer.waypoints.inFile = 1;
    } else {
        gPlayer.waypoints.inFile = 0;
    }
}

bool VolumeFound(const char* lake) {
    return FindFile((std::string(lake) + ".gsv").c_str()) != nullptr;
}

CommandId Clamp(CommandId v, CommandId lo, CommandId hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The view settings of version 3, each made as its command makes it: the
// saved game reaches the rod, the angler, the player, the lake sounds and
// the motor itself, and the dispatcher keeps its check marks and entries.
void ApplyViewSettings(const std::string& speed, u32 gender, u32 view, u32 motor, u32 lureCam,
                       const SavedGameParts& parts) {
    using enum CommandId;
    if (const CommandId command = ReelSpeedCommand(speed.c_str()); command != CommandId{})
        fishing::SelectReelSpeed(static_cast<i32>(command - kFirstReelSpeed));
    ChooseGender(gender == 0 ? 0 : 1);
    const i32 angler = view == 1 ? 1 : 0;
    fishing::CreateCaster(2, angler);
    NoteCameraView(angler);
    const i32 outboard = motor == 0 ? 0 : 1;
    parts.SelectBoatMotor(outboard);
    NoteBoatMotor(outboard);
    ChooseLureCamera(lureCam == kLureCamOffValue ? kLureCamOff : Clamp(kLureCamNear + lureCam, kLureCamNear, kLureCamFar));
}

}  // namespace

std::string FormatReelSpeed(f32 speed) {
    char text[kSavedReelSpeedBytes];
    const double value = static_cast<double>(speed) + 0.0005;
    const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return "0.000000";
    return std::string(text, r.ptr);
}

CommandId ReelSpeedCommand(const char* text) {
    if (text == nullptr) return CommandId{};
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '+') ++text;
    double speed = 0;
    const char* end = text + StrLen(text);
    const std::from_chars_result r = std::from_chars(text, end, speed);
    if (r.ec != std::errc() || r.ptr == text || !std::isfinite(speed)) return CommandId{};
    const double first = CommandNumber(CommandId::kFirstReelSpeed);
    const double command = std::trunc(5.0 * speed + 0.5 + first - 1.0);
    if (command < first) return CommandId::kFirstReelSpeed;
    if (command > CommandNumber(CommandId::kLastReelSpeed)) return CommandId::kLastReelSpeed;
    return CommandId::kFirstReelSpeed + static_cast<u32>(command - first);
}

SaveResult WriteSavedGame(const SavedGameParts& parts) {
    const i32 kind = gSession.GameMode();
    if (SavedGameExtension(kind) == nullptr) return SaveResult{"game kind"};
    const std::string target = gSavedGame.filePath.empty() ? NewSavedGamePath(kind) : gSavedGame.filePath;
    const std::string temporary = SaveGamesPath(kTempSavedGameFile);
    SaveResult result;
    bool ok = false;
    {
        GSBFile file;
        if (!file.Open(temporary.c_str(), "wb")) return result;
        ChunkWriter stream(file);
        ok = file.BeginChunk(kSavedGameChunkTag);
        const char* unwritten = ok ? WriteFields(&stream, kind, parts) : nullptr;
        // A record cut short by the file is the file's failure, not its owner's.
        if (unwritten != nullptr && !stream.Failed()) result.unwrittenRecord = unwritten;
        ok = ok && unwritten == nullptr;
        UpdatePlayerFile();
        // The trailer holds the file position it is written at.
        const u32 at = stream.GetPosition();
        ok = ok && stream.WriteValue(at) && file.EndChunk();
        const bool closed = file.Close() == 0;
        ok = ok && closed;
    }
    if (!ok) {
        RemoveProgramFile(temporary);
        return result;
    }
    if (!ReplaceWithTemporary(temporary, target)) return result;
    gSavedGame.filePath = target;
    gSavedGame.kind = kind;
    result.written = true;
    return result;
}

namespace {

// The chunk's body: the bytes after the chunk's header, which starts at
// bodyOffset of the file (for the trailer check).
i32 ReadSavedGameBody(StreamIO* s, u32 bodyBytes, u32 bodyOffset, const SavedGameParts& parts,
                      const fishing::FishingObjects& objects) {
    u32 version = 0, kind = 0;
    if (!ReadU16(s, &version) || !ReadU16(s, &kind)) return kSavedGameFileError;
    if (version < 1 || version > kSavedGameVersion || kind > 2) return kSavedGameFileError;
    gSavedGame.kind = static_cast<i32>(kind);
    parts.SetGameKind(static_cast<i32>(kind));

    std::string name, description;
    u32 resume = 0;
    if (!ReadText(s, kSavedNameBytes, &name) || !ReadText(s, kSavedDescriptionBytes, &description) ||
        !s->ReadValue(&resume))
        return kSavedGameFileError;
    CopyText(gPlayer.facts->name, name);
    gSavedGame.description = description;

    // A missing lake is named in the open screen's message.
    world::LakeStateFields lakeState;
    if (const i32 lake = world::ReadLakeState(s, &lakeState, &gSavedGame.description); lake != 0) return lake;
    fishing::EnterLake(lakeState.name, true, true, objects);
    if (world::gLake == nullptr) {
        gSavedGame.description = lakeState.name;
        return kSavedGameLakeMissing;
    }
    world::ApplyLakeState(lakeState);
    // A record that does not read leaves the ones after it out of place:
    // the read ends there.
    if (world::gLake == nullptr || !world::gLake->weather.Read(s)) return kSavedGameFileError;
    if (!gPlayer.ReadInfo(s) || !fishing::Caster::Load(s) || !parts.LoadCastType(s))
        return kSavedGameFileError;
    if (!ReadBoat(s) || !fishing::Pole::Load(s) || !parts.LoadRodSelection(s)) return kSavedGameFileError;
    if (!ReadLure(s)) return kSavedGameFileError;
    SyncLureSelect();
    if (!parts.LoadFishPopulation(s) || !parts.LoadLiveWell(s) || !gPlayer.ReadWaypointList(s))
        return kSavedGameFileError;

    if (kind == 1 || kind == 2) {
        if (!parts.LoadTournament(s)) return kSavedGameFileError;
        world::Lake& lake = *world::gLake;
        if (lake.record != nullptr) SetCurrentLakeData(lake.record);
        if (!VolumeFound(lake.name.c_str())) {
            gSavedGame.description = lake.record != nullptr ? lake.record->displayName : lake.name;
            return kSavedGameLakeMissing;
        }
    }
    if (kind == 2) {
        if (!gCircuit.Load(s)) return kSavedGameFileError;
        for (i32 i = gCircuit.currentEvent < 0 ? 0 : gCircuit.currentEvent; i < static_cast<i32>(kCircuitEvents);
             ++i) {
            const CircuitEvent& event = gCircuit.events[i];
            if (!VolumeFound(event.lakeFile)) {
                gSavedGame.description = event.lakeName;
                return kSavedGameLakeMissing;
            }
        }
    }
    if (version >= 2) {
        const u32 at = s->GetPosition();
        if (at > bodyBytes || !ReadPopupPlacements(s, bodyBytes - at)) return kSavedGameFileError;
    }
    if (version >= 3) {
        std::string speed;
        u32 gender = 0, view = 0, motor = 0, lureCam = 0;
        if (!ReadText(s, kSavedReelSpeedBytes, &speed) || !ReadU16(s, &gender) || !ReadU16(s, &view) ||
            !ReadU16(s, &motor) || !ReadU16(s, &lureCam))
            return kSavedGameFileError;
        ApplyViewSettings(speed, gender, view, motor, lureCam, parts);
    }
    gSavedGame.resumeScreen = static_cast<i32>(resume);
    const u32 at = s->GetPosition();
    u32 trailer = 0;
    if (!s->ReadValue(&trailer) || trailer != bodyOffset + at) return kSavedGameFileError;

    CheckPlayerFile(parts);
    return kSavedGameOk;
}

}  // namespace

i32 ReadSavedGame(const SavedGameParts& parts, const fishing::FishingObjects& objects) {
    std::vector<u8> body;
    u32 bodyOffset = 0;
    {
        GSBFile file;
        if (gSavedGame.filePath.empty() || !file.Open(gSavedGame.filePath.c_str(), "rb")) return kSavedGameFileError;
        if (!file.FindChunk(kSavedGameChunkTag, 1)) return kSavedGameFileError;
        bodyOffset = file.GetChunkOffset();
        const u32 length = file.GetChunkLength();
        // The chunk's length must lie within the file before it is allocated.
        const i32 here = file.Tell();
        const i32 end = file.Seek(0, 2);
        if (here < 0 || end < here || length > static_cast<u32>(end - here) || file.Seek(here, 0) != here)
            return kSavedGameFileError;
        body.resize(length);
        if (length > 0 && file.Read(body.data(), length) != length) return kSavedGameFileError;
    }
    MemRWStream stream(static_cast<u32>(body.size()), body.data());
    return ReadSavedGameBody(&stream, static_cast<u32>(body.size()), bodyOffset, parts, objects);
}

}  // namespace career
