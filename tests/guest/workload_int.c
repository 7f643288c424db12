/* Integer workload for the 68020 tables: bit fields, 32-bit multiply, divide and modulo,
 * and arrays indexed with a scaled index register. Built for the guest with
 * m68k-linux-gnu-gcc -m68020 -msoft-float (freestanding, no library calls) and compiled
 * into the host test as the reference; both write the same words into out[].
 *
 * Only field values, never a structure's storage, reach the output, so the results do not
 * depend on how an ABI lays bit fields out or on byte order. No operation overflows a signed
 * type or divides by zero or INT32_MIN by -1, so both builds compute the same values. */
#include <stdint.h>

#define WORKLOAD_INT_WORDS 33
#define WORKLOAD_RECORDS 24

/* The seed is read through a volatile so that the compiler cannot fold the workload away. */
static volatile uint32_t workload_seed = 0x2545F491u;

static uint32_t next_random(uint32_t *state)
{
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

/* Fields that straddle byte boundaries, signed and unsigned. */
struct packed_record {
    uint32_t kind : 3;
    int32_t delta : 11;
    uint32_t count : 7;
    uint32_t flag : 1;
    uint32_t tag : 10;
};

static struct packed_record records[WORKLOAD_RECORDS];
static int32_t values[WORKLOAD_RECORDS];
static uint16_t halves[WORKLOAD_RECORDS];

/* Signed residues of a three-bit kind, looked up by index. */
static const int32_t kind_weight[8] = {7, -3, 11, -19, 23, -29, 31, -37};

static uint32_t rotate_left(uint32_t x, unsigned n)
{
    n &= 31;
    return n == 0 ? x : (x << n) | (x >> (32 - n));
}

/* Bit-field work on plain words: extract, sign-extend, insert, find first one. */
static void word_fields(uint32_t *state, uint32_t *out)
{
    uint32_t extracted = 0, inserted = 0, first_ones = 0;
    int32_t signed_sum = 0;
    for (int i = 0; i < 16; i++) {
        uint32_t x = next_random(state);
        extracted += (x >> 7) & 0x1FF;
        int32_t s = (int32_t)(x << 5) >> 20; /* bits 26..15 as a signed value */
        signed_sum += s;
        uint32_t y = next_random(state);
        y = (y & ~(0xFFu << 9)) | ((x & 0xFF) << 9);
        inserted ^= rotate_left(y, (unsigned)i);
        uint32_t z = x >> (i & 15);
        first_ones += z == 0 ? 32u : (uint32_t)__builtin_clz(z);
    }
    out[0] = extracted;
    out[1] = (uint32_t)signed_sum;
    out[2] = inserted;
    out[3] = first_ones;
}

/* Structure bit fields: fill, update in place, read back. */
static void struct_fields(uint32_t *state, uint32_t *out)
{
    for (int i = 0; i < WORKLOAD_RECORDS; i++) {
        uint32_t x = next_random(state);
        records[i].kind = x & 7;
        records[i].delta = (int32_t)((x >> 3) & 0x7FF) - 1024;
        records[i].count = (x >> 14) & 0x7F;
        records[i].flag = (x >> 21) & 1;
        records[i].tag = (x >> 22) & 0x3FF;
    }
    for (int i = 0; i < WORKLOAD_RECORDS; i++) {
        struct packed_record *r = &records[i];
        r->count = (r->count + 5) & 0x7F;
        r->flag = !r->flag;
        if (r->delta < 1023)
            r->delta = r->delta + 1;
        r->tag = (r->tag ^ (uint32_t)i) & 0x3FF;
    }
    uint32_t kinds = 0, counts = 0, flags = 0, tags = 0;
    int32_t deltas = 0, weighted = 0;
    for (int i = 0; i < WORKLOAD_RECORDS; i++) {
        const struct packed_record *r = &records[i];
        kinds = kinds * 8 + r->kind;
        counts += r->count;
        flags = (flags << 1) | r->flag;
        tags = tags * 33 + r->tag;
        deltas += r->delta;
        weighted += kind_weight[r->kind] * r->delta;
    }
    out[0] = kinds;
    out[1] = counts;
    out[2] = flags;
    out[3] = tags;
    out[4] = (uint32_t)deltas;
    out[5] = (uint32_t)weighted;
}

/* Kept out of line: inlined into the loop, gcc builds the product from 32-bit pieces. */
__attribute__((noinline)) static int64_t wide_product(int32_t a, int32_t b)
{
    return (int64_t)a * b;
}

/* 32-bit multiply, divide and modulo, signed and unsigned, and the 64-bit products. */
static void multiply_divide(uint32_t *state, uint32_t *out)
{
    uint32_t uprod = 1, uquot = 0, urem = 0, high = 0;
    uint32_t squot = 0, sprod = 0; /* sums of signed results, kept modulo 2^32 */
    int32_t srem = 0, shigh = 0;
    uint32_t quotients = 0; /* divisions whose remainder is not used */
    for (int i = 0; i < 16; i++) {
        uint32_t a = next_random(state);
        uint32_t b = next_random(state) >> (i & 15);
        if (b == 0)
            b = 7;
        uprod = uprod * (a | 1);
        uquot += a / b;
        urem ^= a % b;
        high += (uint32_t)(((uint64_t)a * b) >> 32);

        int32_t sa = (int32_t)(a >> 1) - (int32_t)(b >> 1);
        int32_t sb = (int32_t)((b >> 8) & 0xFFFF) - 0x8000;
        if (sb == 0)
            sb = -3;
        squot += (uint32_t)(sa / sb);
        srem ^= sa % sb;
        int32_t small_a = (int32_t)(a & 0xFFFF) - 0x8000, small_b = (int32_t)(b & 0x7FFF) - 0x4000;
        sprod += (uint32_t)(small_a * small_b);
        int64_t wide = wide_product(sa, sb);
        shigh ^= (int32_t)(wide >> 32);
        sprod ^= (uint32_t)wide;
        quotients = quotients * 3 + a / (b | 0x100) + (uint32_t)(sa / (sb | 1));
    }
    out[0] = uprod;
    out[1] = uquot;
    out[2] = urem;
    out[3] = high;
    out[4] = squot;
    out[5] = (uint32_t)srem;
    out[6] = sprod;
    out[7] = (uint32_t)shigh;
    out[8] = quotients;
}

/* Scaled indexing: an insertion sort of 32-bit values, a 16-bit table walked by a computed
 * index, and a histogram. */
static void indexed_arrays(uint32_t *state, uint32_t *out)
{
    for (int i = 0; i < WORKLOAD_RECORDS; i++) {
        values[i] = (int32_t)(next_random(state) >> 4) - 0x8000000;
        halves[i] = (uint16_t)next_random(state);
    }
    for (int i = 1; i < WORKLOAD_RECORDS; i++) {
        int32_t v = values[i];
        int j = i - 1;
        while (j >= 0 && values[j] > v) {
            values[j + 1] = values[j];
            j--;
        }
        values[j + 1] = v;
    }
    uint32_t walk = 0;
    int k = 0;
    for (int i = 0; i < 64; i++) {
        k = (k * 5 + 3 + (int)(halves[k] & 7)) % WORKLOAD_RECORDS;
        walk = walk * 31 + halves[k];
    }
    uint32_t histogram[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < WORKLOAD_RECORDS; i++)
        histogram[((uint32_t)values[i] >> 24) & 7]++;
    out[0] = (uint32_t)values[0];
    out[1] = (uint32_t)values[WORKLOAD_RECORDS / 2];
    out[2] = (uint32_t)values[WORKLOAD_RECORDS - 1];
    uint32_t ordered = 1;
    for (int i = 1; i < WORKLOAD_RECORDS; i++)
        ordered &= values[i - 1] <= values[i];
    out[3] = ordered;
    out[4] = walk;
    for (int i = 0; i < 8; i++)
        out[5 + i] = histogram[i];
}

void workload_run(uint32_t *out)
{
    for (int i = 0; i < WORKLOAD_INT_WORDS; i++)
        out[i] = 0;
    uint32_t state = workload_seed;
    word_fields(&state, out + 0);
    struct_fields(&state, out + 4);
    multiply_divide(&state, out + 10);
    indexed_arrays(&state, out + 19);
    out[WORKLOAD_INT_WORDS - 1] = state;
}
