#pragma once
// Sounds of "Sons/": played in the background; a new sound replaces one still playing. A missing
// file, or a machine without an audio device, plays nothing and raises no error.
#include <QString>

void snd_play(const QString& fileName);
// The last file name handed to snd_play whose file existed (tests).
QString SoundLastPlayed();
// True until the last sound has been loaded (or has failed to load) (tests wait for it before the program ends).
bool SoundLoading();
