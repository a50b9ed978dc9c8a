#pragma once

// Placeholder until the live feed lands: only its shared instance exists.
class Binance final {
public:
    static Binance *shared();
};
