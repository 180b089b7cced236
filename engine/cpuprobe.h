#ifndef KELVRA_CPUPROBE_H
#define KELVRA_CPUPROBE_H

// Tells whether the processor the constructing thread runs on is of the one kind that is offered
// rounding to half-multiples of the bus clock. It does not pin the thread.
class CpuProbe
{
public:
    CpuProbe();
    virtual ~CpuProbe();

    bool m_hasCpuid;
    bool m_isVendor;
    bool m_isFamily7;

private:
    void detect();
    bool checkVendor();
    void checkFamily();
};

#endif // KELVRA_CPUPROBE_H
