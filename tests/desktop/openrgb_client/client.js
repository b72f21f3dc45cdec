// A real OpenRGB SDK client (npm openrgb-sdk, pinned in package-lock.json)
// for tests/desktop/openrgb_test.sh: one connection per run, the steps given
// as arguments, each result printed as one JSON line.
//   node client.js PORT STEP...
// Steps:
//   list                    the controller count and controller 0 (identity,
//                           mode names, active mode, zones, colours, speeds)
//   mode NAME [SPEED]       updateMode(0, {name, speed})
//   direct                  setCustomMode(0)
//   colors R,G,B R,G,B      updateLeds(0, ...)
//   stream FPS SECONDS      Direct colours at FPS frames a second; the last
//                           frame is left (1,2,3), right (4,5,6)
//   save|load|delete NAME   the profile calls
//   profiles                the profile list
//   wait-count N SECONDS    polls the controller count until it is N
//   wait-update SECONDS     waits for a pushed device-list update
//   pause MS
"use strict";
const { Client } = require("openrgb-sdk");

const port = Number(process.argv[2]);
const steps = process.argv.slice(3);
const say = (o) => process.stdout.write(JSON.stringify(o) + "\n");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const rgb = (text) => {
  const [red, green, blue] = text.split(",").map(Number);
  return { red, green, blue };
};

async function main() {
  const client = new Client("lumora-desktop-test", port, "127.0.0.1");
  let updates = 0;
  client.on("deviceListUpdated", () => updates++);
  await client.connect(3000);
  say({ connected: true, protocol: client.protocolVersion });
  for (let i = 0; i < steps.length; ) {
    const step = steps[i++];
    if (step === "list") {
      const count = await client.getControllerCount();
      const out = { count };
      if (count > 0) {
        const d = await client.getControllerData(0);
        Object.assign(out, {
          type: d.type, name: d.name, vendor: d.vendor, description: d.description,
          serial: d.serial, location: d.location,
          modes: d.modes.map((m) => m.name), active: d.modes[d.activeMode].name,
          speeds: d.modes.map((m) => [m.speedMin, m.speedMax, m.speed]),
          zones: d.zones.map((z) => z.name),
          colors: d.colors.map((c) => [c.red, c.green, c.blue]),
        });
      }
      say(out);
    } else if (step === "mode") {
      const name = steps[i++];
      const mode = { name };
      if (i < steps.length && /^[0-9]+$/.test(steps[i])) mode.speed = Number(steps[i++]);
      await client.updateMode(0, mode);
      say({ mode: name });
    } else if (step === "direct") {
      client.setCustomMode(0);
      say({ direct: true });
    } else if (step === "colors") {
      client.updateLeds(0, [rgb(steps[i++]), rgb(steps[i++])]);
      say({ colors: true });
    } else if (step === "stream") {
      const fps = Number(steps[i++]);
      const frames = Math.round(fps * Number(steps[i++]));
      const start = Date.now();
      for (let f = 0; f < frames; f++) {
        const last = f === frames - 1;
        const v = (f * 7) % 256;
        client.updateLeds(0, last ? [rgb("1,2,3"), rgb("4,5,6")] : [{ red: v, green: 0, blue: 255 - v }, { red: 0, green: v, blue: 0 }]);
        const due = start + ((f + 1) * 1000) / fps;
        await sleep(Math.max(0, due - Date.now()));
      }
      say({ streamed: frames });
    } else if (step === "save" || step === "load" || step === "delete") {
      const name = steps[i++];
      if (step === "save") client.saveProfile(name);
      if (step === "load") client.loadProfile(name);
      if (step === "delete") client.deleteProfile(name);
      say({ [step]: name });
    } else if (step === "profiles") {
      say({ profiles: await client.getProfileList() });
    } else if (step === "wait-count") {
      const want = Number(steps[i++]);
      const end = Date.now() + 1000 * Number(steps[i++]);
      let count = -1;
      while ((count = await client.getControllerCount()) !== want && Date.now() < end) await sleep(100);
      say({ count });
    } else if (step === "wait-update") {
      const end = Date.now() + 1000 * Number(steps[i++]);
      const before = updates;
      while (updates === before && Date.now() < end) await sleep(50);
      say({ updated: updates > before });
    } else if (step === "pause") {
      await sleep(Number(steps[i++]));
    } else {
      throw new Error("unknown step " + step);
    }
  }
  // Everything sent has reached the server before the socket ends.
  await client.getControllerCount();
  client.disconnect();
}

main().catch((e) => {
  say({ error: String(e && e.message ? e.message : e) });
  process.exit(1);
});
