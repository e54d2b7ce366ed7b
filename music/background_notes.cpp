#include "music/background_notes.h"

#include "music/instrument_tick.h"
#include "music/voice_control.h"

namespace music {

namespace {

// Lets a voice ramp to silence; the mixer then ends it.
void silence(mixer::Voice& voice) {
  voice.volume = 0;
  voice.leftVolume = 0;
  voice.rightVolume = 0;
  voice.handedOver = true;
}

mixer::Voice& voiceOf(Player& player, const BackgroundNote& note) { return player.voiceTable[note.channel.voice]; }

// What a duplicate action or a new-note action does to a note already in the background.
void release(Player& player, BackgroundNote& note, DuplicateAction action) {
  switch (action) {
    case DuplicateAction::kCut:
      silence(voiceOf(player, note));
      note.active = false;
      break;
    case DuplicateAction::kNoteOff:
      releaseKey(note.channel, *note.instrument, player.module->rules);
      break;
    case DuplicateAction::kNoteFade:
      note.fading = true;
      break;
  }
}

// Whether a note of `instrument` on `key` playing `sample` is a duplicate of the new note.
bool isDuplicate(const Instrument* instrument, uint8_t key, const mixer::Sample* sample, const SampleChoice& incoming,
                 uint8_t incomingKey) {
  if (instrument != incoming.instrument) return false;
  switch (incoming.instrument->duplicateCheck) {
    case DuplicateCheck::kOff: return false;
    case DuplicateCheck::kNote: return key == incomingKey;
    case DuplicateCheck::kSample: return sample == incoming.sample;
    case DuplicateCheck::kInstrument: return true;
  }
  return false;
}

// A background slot for a new note: one whose voice is idle, else one whose note has ended
// while its voice ramps out, else the oldest note's.
int32_t freeSlot(const Player& player) {
  for (int32_t i = 0; i < mixer::kBackgroundVoiceCount; ++i) {
    if (!player.backgroundNotes[i].active && player.voiceTable[mixer::kFirstBackgroundVoice + i].sample == nullptr) {
      return i;
    }
  }
  for (int32_t i = 0; i < mixer::kBackgroundVoiceCount; ++i) {
    if (!player.backgroundNotes[i].active) return i;
  }
  int32_t oldest = 0;
  for (int32_t i = 1; i < mixer::kBackgroundVoiceCount; ++i) {
    if (player.backgroundNotes[i].startTick < player.backgroundNotes[oldest].startTick) oldest = i;
  }
  return oldest;
}

}  // namespace

void leaveNoteBehind(Player& player, int32_t index, uint8_t previousInstrument, uint8_t previousNote,
                     const SampleChoice& incoming) {
  const Module& module = *player.module;
  Channel& channel = player.channelTable[index];
  for (BackgroundNote& note : player.backgroundNotes) {
    if (note.active && note.channelIndex == index &&
        isDuplicate(note.instrument, note.note, note.sample, incoming, channel.note)) {
      release(player, note, incoming.instrument->duplicateAction);
    }
  }

  if (channel.voice < 0 || channel.voice >= mixer::kFirstBackgroundVoice) return;
  mixer::Voice& voice = player.voiceTable[channel.voice];
  if (voice.sample == nullptr || voice.handedOver || !module.instruments || previousInstrument >= module.instrumentCount) {
    return;
  }
  const Instrument& playing = module.instruments[previousInstrument];
  // An S73..S76 gave the sounding note an action of its own.
  const NewNoteAction action = channel.noteActionSet ? channel.noteAction : playing.newNoteAction;
  // A duplicate of the new note takes the duplicate action instead of its own.
  const bool duplicate = isDuplicate(&playing, previousNote, voice.sample, incoming, channel.note);
  if (duplicate ? incoming.instrument->duplicateAction == DuplicateAction::kCut
                : action == NewNoteAction::kCut) {
    return;  // the new note hands the old one over to fade out at once, as ever
  }

  const int32_t slot = freeSlot(player);
  const int32_t target = mixer::kFirstBackgroundVoice + slot;
  player.voiceTable[target] = voice;
  player.voiceTable[target].index = target;
  BackgroundNote& note = player.backgroundNotes[slot];
  note = BackgroundNote{};
  note.active = true;
  note.channelIndex = index;
  note.instrument = &playing;
  note.sample = voice.sample;
  note.note = previousNote;
  note.startTick = player.ticksPlayed;
  note.channel = channel;
  note.channel.voice = target;
  // The channel's voice is left idle, so the new note starts there from silence.
  voice.sample = nullptr;
  voice.volume = 0;
  voice.leftVolume = 0;
  voice.rightVolume = 0;
  voice.rampLeft = 0;
  voice.rampRight = 0;
  voice.rampFramesLeft = 0;

  if (duplicate) {
    release(player, note, incoming.instrument->duplicateAction);
  } else if (action == NewNoteAction::kNoteOff) {
    release(player, note, DuplicateAction::kNoteOff);
  } else if (action == NewNoteAction::kNoteFade) {
    release(player, note, DuplicateAction::kNoteFade);
  }
}

void actOnPastNotes(Player& player, int32_t index, DuplicateAction action) {
  for (BackgroundNote& note : player.backgroundNotes) {
    if (note.active && note.channelIndex == index) release(player, note, action);
  }
}

void tickBackgroundNotes(Player& player) {
  const PlayRules& rules = player.module->rules;
  for (BackgroundNote& note : player.backgroundNotes) {
    if (!note.active) continue;
    mixer::Voice& voice = voiceOf(player, note);
    if (voice.sample == nullptr) {
      note.active = false;
      continue;
    }
    Channel& channel = note.channel;
    // No effect reaches it any more: only its instrument moves it.
    channel.requests = ChannelRequest::kVolume | ChannelRequest::kPanning;
    channel.periodOffset = 0;
    channel.volumeOffset = 0;
    channel.panningOffset = 0;
    channel.tremorMuted = false;
    // A note fade runs through the instrument's tick, as the channel's own does.
    if (note.fading) channel.noteFading = true;
    instrumentTick(channel, *note.instrument, rules);
    updateVoice(player, channel, nullptr);
    if (channel.fadeVolume <= 0) {
      silence(voice);
      note.active = false;
    }
  }
}

void resetBackgroundNotes(Player& player) {
  for (BackgroundNote& note : player.backgroundNotes) note = BackgroundNote{};
  player.ticksPlayed = 0;
}

}  // namespace music
