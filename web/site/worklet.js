// The audio worklet: one instance at audio rate through the voice of
// `vt render`, compiled into the same module. processorOptions:
//   bytes     the module's bytes
//   cls, args, messages   the instance and the messages that make its setting
//   outlets   the outlet each output channel plays
//   freq, interp          the iteration frequency and the interpolation
//   raw       the samples as the voice makes them (no scale, volume or DC blocker)
//   scale, gain, dc       otherwise: sample * scale through a DC blocker, times gain
//   at        [{sample, text}]: messages delivered before those samples
// The port takes {send}, {freq}, {interp}, {gain}, {scale}, {dc} and {setup}
// (a new instance with new messages), and posts back {error} lines.
import { Vt } from './vt.js';

// `freq f` and `interp n` belong to the signal, as in vt render.
function signalMessage(text) {
  const words = text.trim().split(/\s+/);
  if ((words[0] === 'freq' || words[0] === 'interp') && words.length <= 2) {
    return { name: words[0], value: words.length > 1 ? Number(words[1]) : 0 };
  }
  return null;
}

class VoiceProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.vt = Vt.loadSync(o.bytes);
    this.outlets = o.outlets;
    this.freq = Math.fround(o.freq);
    this.interp = o.interp | 0;
    this.raw = !!o.raw;
    this.scale = o.scale ?? 1;
    this.gain = o.gain ?? 0;
    this.dc = o.dc ?? true;
    this.at = (o.at || []).slice().sort((a, b) => a.sample - b.sample);
    this.made = 0; // samples made so far
    this.x1 = new Float64Array(this.outlets.length);
    this.y1 = new Float64Array(this.outlets.length);
    this.id = 0;
    this.setup(o.cls, o.args || '', o.messages || []);
    this.port.onmessage = (e) => this.take(e.data);
  }

  report(text) {
    this.port.postMessage({ error: text });
  }

  setup(cls, args, messages) {
    if (this.id) this.vt.destroy(this.id);
    this.id = 0;
    try {
      this.id = this.vt.create(cls, args);
      this.vt.voice(this.id);
      this.vt.interp(this.id, this.interp);
      for (const m of messages) this.deliver(m);
    } catch (err) {
      this.report(String(err.message || err));
    }
  }

  deliver(text) {
    const s = signalMessage(text);
    if (s && s.name === 'freq') this.freq = Math.fround(s.value);
    else if (s) {
      this.interp = s.value | 0;
      this.vt.interp(this.id, this.interp);
    } else this.vt.send(this.id, text);
  }

  take(m) {
    try {
      if (m.send !== undefined) this.deliver(m.send);
      if (m.freq !== undefined) this.freq = Math.fround(m.freq);
      if (m.interp !== undefined) this.deliver(`interp ${m.interp}`);
      if (m.gain !== undefined) this.gain = m.gain;
      if (m.scale !== undefined) this.scale = m.scale;
      if (m.dc !== undefined) this.dc = m.dc;
      if (m.setup) this.setup(m.setup.cls, m.setup.args || '', m.setup.messages);
    } catch (err) {
      this.report(String(err.message || err));
    }
  }

  // Samples [from, from + n) of the block into out.
  piece(out, from, n) {
    const samples = this.vt.process(this.id, n, this.freq, sampleRate);
    if (this.vt.posted) this.report(this.vt.posted);
    for (let c = 0; c < out.length; ++c) {
      const channel = out[c];
      const base = this.outlets[Math.min(c, this.outlets.length - 1)] * n;
      if (this.raw) {
        for (let k = 0; k < n; ++k) channel[from + k] = samples[base + k];
        continue;
      }
      // A one-pole DC blocker: y = x - x1 + 0.995 y1.
      let x1 = this.x1[c];
      let y1 = this.y1[c];
      for (let k = 0; k < n; ++k) {
        const x = samples[base + k] * this.scale;
        const y = this.dc ? x - x1 + 0.995 * y1 : x;
        x1 = x;
        y1 = y;
        channel[from + k] = Math.max(-1, Math.min(1, y * this.gain));
      }
      this.x1[c] = x1;
      this.y1[c] = y1;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    if (!this.id || !out.length) return true;
    const n = out[0].length;
    let k = 0;
    while (k < n) {
      while (this.at.length && this.at[0].sample <= this.made) {
        try {
          this.deliver(this.at.shift().text);
        } catch (err) {
          this.report(String(err.message || err));
        }
      }
      let end = n;
      if (this.at.length) end = Math.min(n, k + (this.at[0].sample - this.made));
      this.piece(out, k, end - k);
      this.made += end - k;
      k = end;
    }
    return true;
  }
}

registerProcessor('vt-voice', VoiceProcessor);
