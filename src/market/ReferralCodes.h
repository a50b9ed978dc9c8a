#pragma once

#include <QString>

// The maker's referral codes that trade links carry. Quillmore has none yet: the links go out
// with the query items present and empty.
namespace ReferralCodes {

inline const QString binance;  // the `ref` item of Binance trade links
inline const QString bitfinex; // the `refcode` item of Bitfinex trade links

} // namespace ReferralCodes
