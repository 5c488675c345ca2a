/*
 * Pairs Pa_Initialize with Pa_Terminate, terminating only after a successful initialise.
 */
#include "devices/PortAudioSession.h"

#include <portaudio.h>

PortAudioSession::PortAudioSession() : initialised(Pa_Initialize() == paNoError) {}

PortAudioSession::~PortAudioSession()
{
    if (initialised)
        Pa_Terminate();
}
