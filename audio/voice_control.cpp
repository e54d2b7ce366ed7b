// Placeholder until voice control lands: the replayer's passes call updateVoice.
#include "audio/voice.h"

Voice voiceTable[kVoiceTableSize];

void resetVoiceTable() {
  for (int i = 0; i < kVoiceTableSize; ++i) {
    voiceTable[i] = Voice{};
    voiceTable[i].index = i;
    voiceTable[i].step = 1;
  }
}

void updateVoice(Channel*, const Sample*, const Song*) {}
