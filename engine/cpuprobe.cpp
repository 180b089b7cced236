#include "cpuprobe.h"

#include "platform/platform.h"

#include <cstring>

namespace {

// The vendor text as CPUID leaf 0 gives it in EBX, EDX and ECX, first character in the low byte.
constexpr char AcceptedVendor[] = "AuthenticZEL";

quint32 vendorWord(int index)
{
    quint32 word;
    std::memcpy(&word, AcceptedVendor + 4 * index, sizeof word);
    return word;
}

} // namespace

CpuProbe::CpuProbe()
    : m_hasCpuid(false)
    , m_isVendor(false)
    , m_isFamily7(false)
{
    detect();
}

CpuProbe::~CpuProbe() = default;

void CpuProbe::detect()
{
    m_hasCpuid = platform::identificationBitToggles();
    if (!m_hasCpuid)
        return;
    if (!checkVendor())
        return;
    checkFamily();
}

bool CpuProbe::checkVendor()
{
    m_isVendor = false;
    if (!m_hasCpuid)
        return false;
    const platform::CpuidRegisters r = platform::cpuid(0);
    m_isVendor = r.ebx == vendorWord(0) && r.edx == vendorWord(1) && r.ecx == vendorWord(2);
    return m_isVendor;
}

void CpuProbe::checkFamily()
{
    // Only the base family field counts; the extended family and leaf 1 play no part.
    m_isFamily7 = (platform::cpuid(0x80000001u).eax & 0xF00u) == 0x700u;
}
