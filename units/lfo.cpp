#include "units/lfo.h"

#include "units/float_convert.h"

CLfo::CLfo() : fixed(&SynthFixedTables::instance()) {
    setSpeed(speed);
}

void CLfo::setSampleRate(float rate) {
    if (!(rate > 0.0f)) // keep the previous rate for NaN, zero or negative
        return;
    sampleRate = rate;
    setSpeed(speed);
}

void CLfo::setSpeed(float hz) {
    const float s = hz >= kMinSpeed ? hz : kMinSpeed; // NaN also takes the floor
    speed = s;
    const float scaled = s * 65536.0f;
    const float q = scaled / sampleRate;
    const float steps = q * 16384.0f;
    const float shifted = steps + 0.5f;
    const int32_t rounded = saturatingRoundEven(shifted);
    increment = rounded >= 1 ? rounded : 1; // at high rates the floor speed would round to 0
}

void CLfo::setWave(int value) {
    wave = value < kSaw ? kSaw : (value > kNoise ? kNoise : value);
}

void CLfo::setPulseWidth(int width) {
    pulseWidth = width < 0 ? 0 : (width > 65536 ? 65536 : width);
}

void CLfo::set(int width, bool on, int value, float hz) {
    setSpeed(hz);
    setPulseWidth(width);
    setWave(value);
    setTrigger(on);
}

void CLfo::restart() {
    phase = 0;
    noiseRegister = kNoiseSeed;
}
