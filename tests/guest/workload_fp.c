/* Numeric workload for the 68881 tables: double arithmetic, conversions between int and
 * double, comparisons that steer branches, and a few small iterative computations. Built
 * for the guest with m68k-linux-gnu-gcc -m68020 -m68881 (freestanding, no library calls)
 * and compiled into the host test as the reference; both write the bit patterns of the same
 * doubles into out[].
 *
 * Every value is rounded to double after each operation on both sides: the host computes
 * with SSE doubles, and the emulated FPU holds its registers as doubles. Integer results of
 * conversions stay within the range of int32_t. */
#include <stdint.h>

#define WORKLOAD_FP_WORDS 32
#define WORKLOAD_VECTOR 16

/* Read through volatiles so that the compiler cannot fold the workload away. */
static volatile int32_t workload_seed = 12345;
static volatile double workload_scale = 0.375;

static double xs[WORKLOAD_VECTOR];
static double ys[WORKLOAD_VECTOR];

static uint64_t bits_of(double d)
{
    uint64_t u;
    __builtin_memcpy(&u, &d, sizeof u);
    return u;
}

/* Horner evaluation of 1 - x/2 + x^2/3 - x^3/5 + x^4/7 - x^5/11. */
static double polynomial(double x)
{
    static const double c[6] = {-1.0 / 11.0, 1.0 / 7.0, -1.0 / 5.0, 1.0 / 3.0, -0.5, 1.0};
    double p = c[0];
    for (int i = 1; i < 6; i++)
        p = p * x + c[i];
    return p;
}

/* Newton iteration for the square root of a > 0, stopping when the step no longer shrinks. */
static double newton_sqrt(double a, int32_t *steps)
{
    double x = a > 1.0 ? a : 1.0;
    double last_step = x;
    int32_t n = 0;
    while (n < 64) {
        double next = 0.5 * (x + a / x);
        double step = next > x ? next - x : x - next;
        n++;
        x = next;
        if (!(step < last_step) || step == 0.0)
            break;
        last_step = step;
    }
    *steps = n;
    return x;
}

void workload_run(uint64_t *out)
{
    for (int i = 0; i < WORKLOAD_FP_WORDS; i++)
        out[i] = 0;
    int32_t seed = workload_seed;
    double scale = workload_scale;

    /* Vectors from integer conversions, and a dot product. */
    int32_t g = seed;
    for (int i = 0; i < WORKLOAD_VECTOR; i++) {
        g = (int32_t)(((uint32_t)g * 1103515245u + 12345u) & 0x7FFFFFFFu);
        xs[i] = (double)(g % 2001 - 1000) * scale;
        ys[i] = (double)(g >> 16) / 4096.0 - 2.0;
    }
    double dot = 0.0, sum = 0.0, diff = 0.0;
    for (int i = 0; i < WORKLOAD_VECTOR; i++) {
        dot += xs[i] * ys[i];
        sum += xs[i] + ys[i];
        diff -= xs[i] - ys[i];
    }
    out[0] = bits_of(dot);
    out[1] = bits_of(sum);
    out[2] = bits_of(diff);

    /* Comparisons: minimum, maximum, count of positive products, and a clamped sum. */
    double lo = xs[0], hi = xs[0], clamped = 0.0;
    int32_t positive = 0;
    for (int i = 0; i < WORKLOAD_VECTOR; i++) {
        if (xs[i] < lo)
            lo = xs[i];
        if (xs[i] > hi)
            hi = xs[i];
        if (xs[i] * ys[i] >= 0.0)
            positive++;
        double v = ys[i];
        if (v > 1.0)
            v = 1.0;
        else if (v <= -1.0)
            v = -1.0;
        clamped += v;
    }
    out[3] = bits_of(lo);
    out[4] = bits_of(hi);
    out[5] = (uint64_t)(uint32_t)positive;
    out[6] = bits_of(clamped);

    /* Conversions back to int: truncation toward zero of values of both signs. */
    uint32_t truncated = 0; /* kept modulo 2^32 */
    for (int i = 0; i < WORKLOAD_VECTOR; i++)
        truncated = truncated * 3 + (uint32_t)(int32_t)(xs[i] / 7.0) + (uint32_t)(int32_t)(ys[i] * 100.0);
    out[7] = truncated;

    /* The polynomial over a grid, and its largest value. */
    double best = -1e300, total = 0.0;
    for (int i = -8; i <= 8; i++) {
        double p = polynomial((double)i / 8.0 * scale);
        total += p;
        if (p > best)
            best = p;
    }
    out[8] = bits_of(total);
    out[9] = bits_of(best);

    /* Newton square roots, with the steps they took. */
    for (int i = 0; i < 6; i++) {
        int32_t steps = 0;
        double a = (double)(seed % 1000 + 1) * (double)(i + 1) * scale;
        out[10 + 2 * i] = bits_of(newton_sqrt(a, &steps));
        out[11 + 2 * i] = (uint64_t)(uint32_t)steps;
    }

    /* Divisions and a harmonic-like series. */
    double series = 0.0, alternating = 0.0;
    for (int i = 1; i <= 40; i++) {
        series += 1.0 / ((double)i * (double)i);
        alternating += (i & 1 ? 1.0 : -1.0) / (2.0 * i - 1.0);
    }
    out[22] = bits_of(series);
    out[23] = bits_of(alternating * 4.0);

    /* Negation, and the sign of zero produced by a subtraction. */
    double neg = -dot;
    out[24] = bits_of(neg);
    out[25] = bits_of(dot - dot);
    out[26] = bits_of(-(dot - dot));

    /* The FPU's own square root and absolute value, against the Newton results. */
    double norm = 0.0;
    for (int i = 0; i < WORKLOAD_VECTOR; i++)
        norm += xs[i] * xs[i];
    out[27] = bits_of(__builtin_sqrt(norm));
    int32_t agree = 0;
    for (int i = 0; i < 6; i++) {
        int32_t steps = 0;
        double a = (double)(seed % 1000 + 1) * (double)(i + 1) * scale;
        double root = __builtin_sqrt(a);
        if (__builtin_fabs(root - newton_sqrt(a, &steps)) <= root * 1e-15)
            agree++;
    }
    out[28] = (uint64_t)(uint32_t)agree;
    out[29] = bits_of(__builtin_fabs(neg));
}
