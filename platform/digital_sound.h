// The digital sound layer: sound effects as samples on the sound kit's driver. When no
// card is configured, or sound is switched off, every operation does nothing and the game
// runs silent.
#pragma once

#include <cstdint>

#include "pc/sound_kit.h"

using pc::SampleRecord;

// The device set-up read from "hmiset.cfg"; device id -1 = no sound device.
struct DigitalDeviceConfig {
  int32_t device_id = -1;
  int32_t port = 0;
  int32_t dma = 0;
  int32_t irq = 0;
};
extern DigitalDeviceConfig DigitalDevice;

// Samples handed over by a loader routine: their bytes and how many there are.
struct SampleData {
  const uint8_t* bytes = nullptr;
  int32_t size = 0;
};
using SampleLoader = SampleData (*)(const char* name);

// One entry of the list S_DigitalLoadSamples takes: with a negative count, entry 0 holds
// the loader routine and the others what it is given; otherwise every entry is a file name.
struct SampleListEntry {
  SampleLoader loader = nullptr;
  const char* name = nullptr;
};

// The current sample set; a null entry is a sample that could not be made.
struct SampleSet {
  int32_t count = 0;
  SampleRecord** samples = nullptr;
};
extern SampleSet SampleTable;

// 1 when section "DIGITAL" and all four keys were read.
int32_t S_DigitalReadConfig(const char* name);
// 1 when the driver runs, else 0.
int32_t S_DigitalInit(int32_t dos_layer_flags);
void S_DigitalShutdown();

// A name beginning with "~" is signed 8-bit data, one beginning with "*" a file streamed
// in 32 KB halves. Null when no sample can be made.
SampleRecord* S_DigitalMakeSample(const char* name, SampleLoader loader);
void S_DigitalFreeSample(SampleRecord* sample);
void S_DigitalLoadSamples(const SampleListEntry* list, int32_t count);
void S_DigitalFreeSamples();
// Reads the next part of a streamed voice's file into the half that is not playing.
void S_DigitalStreamService(int32_t voice);

// The voice playing the sample, or -1 (never a voice) when nothing was started. Pitch is
// a percentage of the sample's rate, pan the kit's 16-bit pan; -1 leaves either as it is.
int32_t S_DigitalStart(int32_t index, int32_t volume, int32_t pitch, int32_t pan);
// As S_DigitalStart, playing `frames` sample frames from `first` (-1: to the end) `loops`
// times (-1: until stopped).
int32_t S_DigitalStartLooped(int32_t index, int32_t volume, int32_t pitch, int32_t pan,
                             int32_t loops, int32_t first, int32_t frames);
void S_DigitalStop(int32_t voice);
void S_DigitalStopAll();
// Volumes run from 0 to 0x7FFF; 0x8000 and above (as 16 bits) play at 0x7FFF.
void S_DigitalSetVolume(int32_t voice, int32_t volume);
void S_DigitalSetPan(int32_t voice, int32_t pan);
int32_t S_DigitalIsPlaying(int32_t voice);

// The running driver's record, or null when sound is off.
pc::DriverRecord* GetSoundDriver();
int32_t GetSoundDriverHandle();
