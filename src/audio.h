// Paula audio: the entries the core uses.
#pragma once

// Handler of event slot 2.
void audio_event_handler();
