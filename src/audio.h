// Paula audio: the entries the core and the chipset use.
#pragma once
#include <cstdint>

// Handler of event slot 2.
void audio_event_handler();
// Channel register writes (channel 0-3).
void audio_write_lch(int channel, uint16_t value);
void audio_write_lcl(int channel, uint16_t value);
void audio_write_len(int channel, uint16_t value);
void audio_write_per(int channel, uint16_t value);
void audio_write_vol(int channel, uint16_t value);
void audio_write_dat(int channel, uint16_t value);
// DMA changed (0) or the per-line DMA step (1).
void audio_dma_change(int per_line);
void audio_catch_up(int hpos);
void audio_set_modulation();
// Called with every INTREQ value that touches the audio bits.
void audio_stub(uint16_t value);
void audio_clear_channels();
void audio_set_rate();
void audio_apply_pref_changes();
// Steps to the next sound interpolation method.
void toggle_interpolation();
