#pragma once

// Holds PortAudio initialised for one run: initialised on construction, terminated on destruction.
class PortAudioSession {
public:
    PortAudioSession();
    ~PortAudioSession();
    PortAudioSession(const PortAudioSession &) = delete;
    PortAudioSession &operator=(const PortAudioSession &) = delete;

    bool ok() const { return initialised; }

private:
    bool initialised = false;
};
