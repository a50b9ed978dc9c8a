#pragma once

// Placeholder until the Coinbase fallback lands: fetch() sends nothing yet.
class CoinbaseHttp final {
public:
    static CoinbaseHttp *shared();
    void fetch() {}
};
