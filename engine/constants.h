#ifndef KELVRA_CONSTANTS_H
#define KELVRA_CONSTANTS_H

// Texts that the engine and the program share, written once.
namespace Kelvra {
inline constexpr char Version[] = "2.0.1";
inline constexpr char ProductName[] = "Kelvra";
inline constexpr char ConfigFileName[] = "config.dat";
} // namespace Kelvra

#endif // KELVRA_CONSTANTS_H
