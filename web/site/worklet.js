// The audio worklet: one instance at audio rate through the voice of
// `vt render`, compiled into the same module, and what vt render does after
// it, so that the samples are the ones `vt render --dc-block --gain G` writes.
// processorOptions:
//   bytes     the module's bytes
//   cls, args, messages   the instance and the messages that make its setting
//   outlets   the outlet each output channel plays
//   freq, interp          the iteration frequency and the interpolation
//   dc        the DC blocker's frequency, as --dc-block HZ (0: none)
//   gain      each sample times gain, as --gain G (default 1)
//   at        [{sample, text}]: messages delivered before those samples
// The port takes {send}, {freq}, {interp}, {gain}, {dc} and {setup} (a new
// instance: cls, messages and outlets), and posts back {error} lines. `freq`
// and `interp` messages reach the voice in the module, by its rule.
import { Vt } from './vt.js';

class VoiceProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.vt = Vt.loadSync(o.bytes);
    this.outlets = o.outlets;
    this.gain = o.gain ?? 1;
    this.dc = o.dc ?? 0;
    this.at = (o.at || []).slice().sort((a, b) => a.sample - b.sample);
    this.made = 0; // samples made so far
    this.id = 0;
    this.spare = 0; // an instance whose voice holds the settings while no other has them
    this.setup(o.cls, o.args || '', o.messages || [], { freq: o.freq, interp: o.interp | 0 });
    this.port.onmessage = (e) => this.take(e.data);
  }

  report(text) {
    this.port.postMessage({ error: text });
  }

  // A new instance with a voice, whose frequency and interpolation are the
  // given ones, else those of the instance before (kept until a new one
  // has taken them).
  setup(cls, args, messages, signal = null) {
    const before = this.id || this.spare;
    this.id = 0;
    try {
      const id = this.vt.create(cls, args);
      this.vt.voice(id, before);
      this.id = id;
      if (signal) {
        this.vt.freq(id, signal.freq);
        this.vt.interp(id, signal.interp);
      }
      for (const m of messages) this.deliver(m);
    } catch (err) {
      this.report(String(err.message || err));
    }
    if (before && this.id) this.vt.destroy(before);
    this.spare = this.id ? 0 : before;
  }

  deliver(text) {
    this.vt.send(this.id, text);
  }

  take(m) {
    try {
      if (m.send !== undefined) this.deliver(m.send);
      if (m.freq !== undefined) this.vt.freq(this.id, m.freq);
      if (m.interp !== undefined) this.vt.interp(this.id, m.interp);
      if (m.gain !== undefined) this.gain = m.gain;
      if (m.dc !== undefined) this.dc = m.dc;
      if (m.setup) {
        if (m.setup.outlets) this.outlets = m.setup.outlets;
        this.setup(m.setup.cls, m.setup.args || '', m.setup.messages);
      }
    } catch (err) {
      this.report(String(err.message || err));
    }
  }

  // Samples [from, from + n) of the block into out.
  piece(out, from, n) {
    const samples = this.vt.process(this.id, n, sampleRate, this.dc);
    if (this.vt.posted) this.report(this.vt.posted);
    for (let c = 0; c < out.length; ++c) {
      const channel = out[c];
      const base = this.outlets[Math.min(c, this.outlets.length - 1)] * n;
      const g = this.gain;
      if (g === 1) channel.set(samples.subarray(base, base + n), from);
      else for (let k = 0; k < n; ++k) channel[from + k] = samples[base + k] * g; // rounded once, as vt render's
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
