/*
** 64-bit division, remainder and shifts for the receiver's 32-bit CPU.
**
** The compiler turns a division or a variable shift of a 64-bit number
** into a call of a support routine (__udivdi3, __ashldi3, ...).  The
** receiver's firmware offers none of them, and the build machine's
** libgcc.a was built for one instruction set and float ABI, which it
** would impose on the whole file.  So the plug-in brings its own, written
** with 32-bit operations only: the file is then exactly what its
** compiler flags say (instruction set, float ABI), and it links no
** library at all.
**
** UDivMod64 is the one piece of logic; the routines the compiler calls
** are built for the receiver only (receiver builds define
** KINOLANE_RECEIVER), since a host has its own.
*/
#include <stdint.h>

/* The leading zero bits of x, which is not 0. */
static int LeadingZeros64(uint64_t x) {
  uint32_t hi = (uint32_t)(x >> 32);
  if (hi) return __builtin_clz(hi);
  return 32 + __builtin_clz((uint32_t)x);
}

uint64_t UDivMod64(uint64_t n, uint64_t d, uint64_t *rem) {
  if ((n >> 32) == 0 && (d >> 32) == 0) {
    /* One machine division; a divisor of 0 ends as the CPU's own does. */
    uint32_t a = (uint32_t)n, b = (uint32_t)d;
    if (rem) *rem = a % b;
    return a / b;
  }
  if (d > n) {
    if (rem) *rem = n;
    return 0;
  }
  /* d is not 0 here, since n > d would hold otherwise: long division,
  ** one quotient bit for each bit d is shifted up to meet n. */
  int shift = LeadingZeros64(d) - LeadingZeros64(n);
  d <<= shift;
  uint64_t q = 0;
  for (int i = 0; i <= shift; i++) {
    q <<= 1;
    if (n >= d) {
      n -= d;
      q |= 1;
    }
    d >>= 1;
  }
  if (rem) *rem = n;
  return q;
}

#ifdef KINOLANE_RECEIVER
/* The routines' names and signatures are the compiler's (libgcc's). */
extern "C" {
typedef long long di;
typedef unsigned long long udi;

/* Shifts by 0..63; the halves are shifted with 32-bit operations. */
udi __ashldi3(udi a, int b) {
  uint32_t lo = (uint32_t)a, hi = (uint32_t)(a >> 32);
  if (b == 0) return a;
  if (b >= 32) {
    hi = lo << (b - 32);
    lo = 0;
  } else {
    hi = (hi << b) | (lo >> (32 - b));
    lo <<= b;
  }
  return (udi)hi << 32 | lo;
}

udi __lshrdi3(udi a, int b) {
  uint32_t lo = (uint32_t)a, hi = (uint32_t)(a >> 32);
  if (b == 0) return a;
  if (b >= 32) {
    lo = hi >> (b - 32);
    hi = 0;
  } else {
    lo = (lo >> b) | (hi << (32 - b));
    hi >>= b;
  }
  return (udi)hi << 32 | lo;
}

di __ashrdi3(di a, int b) {
  uint32_t lo = (uint32_t)a;
  int32_t hi = (int32_t)(a >> 32);
  if (b == 0) return a;
  if (b >= 32) {
    lo = (uint32_t)(hi >> (b - 32));
    hi >>= 31;
  } else {
    lo = (lo >> b) | ((uint32_t)hi << (32 - b));
    hi >>= b;
  }
  return (di)((udi)(uint32_t)hi << 32 | lo);
}

udi __udivdi3(udi n, udi d) { return UDivMod64(n, d, 0); }

udi __umoddi3(udi n, udi d) {
  uint64_t r;
  UDivMod64(n, d, &r);
  return r;
}

/* Signed: the quotient truncates toward 0 and the remainder takes the
** dividend's sign, as C's / and % do. */
static udi Magnitude(di x) { return x < 0 ? 0 - (udi)x : (udi)x; }

di __divdi3(di n, di d) {
  udi q = UDivMod64(Magnitude(n), Magnitude(d), 0);
  return (di)((n < 0) != (d < 0) ? 0 - q : q);
}

di __moddi3(di n, di d) {
  uint64_t r;
  UDivMod64(Magnitude(n), Magnitude(d), &r);
  return (di)(n < 0 ? 0 - r : r);
}
}
#endif
