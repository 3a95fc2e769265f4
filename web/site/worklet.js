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
// instance: cls, messages and outlets), and posts back {error} lines.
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
    this.gain = o.gain ?? 1;
    this.dc = o.dc ?? 0;
    this.at = (o.at || []).slice().sort((a, b) => a.sample - b.sample);
    this.made = 0; // samples made so far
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
    const samples = this.vt.process(this.id, n, this.freq, sampleRate, this.dc);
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
