#pragma once

// Where a deep link goes from a second start to the running client's bridge, and how long it can be
// on its way; the host and the bridge both hold to these, so that every link the host passes on fits
// what the bridge reads, on a port where it listens.
namespace deep_link_limits {

// The bridge listens on the first free port from this one; a second start tries this one and the next.
inline constexpr unsigned short kBridgeFirstPort = 18790;

// The host keeps at most this many UTF-16 units of an argument.
inline constexpr long long kArgumentUnits = 32767;
// The hand-over's request target is this, then the encoded link.
inline constexpr char kHandOverPrefix[] = "/deeplink?url=";
// The target for the longest link: each unit as up to three UTF-8 bytes, each byte as "%XX".
inline constexpr long long kHandOverTarget = sizeof kHandOverPrefix - 1 + kArgumentUnits * 3 * 3;

} // namespace deep_link_limits
