// The built page served by serve.mjs on a port of its own, which a flow can
// take away (no network) and bring back, and which counts what it answers.
import { type ChildProcess, spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const builtSite = process.env.KESTROW_WEB_SITE ?? join(here, "../../../../build-web/site");

export class Site {
  // A folder served as it is, with the Cache-Control given (no-cache by default).
  constructor(private readonly dir = builtSite, private readonly cacheControl?: string) {}

  private server: ChildProcess | null = null;
  url = "";
  private port = 0;
  // What the server answered, one "GET /path 200" a request.
  readonly requests: string[] = [];

  async start(): Promise<void> {
    const server = spawn(process.execPath, [join(here, "../../serve.mjs"), this.dir, String(this.port), ...(this.cacheControl ? [this.cacheControl] : [])],
                         { stdio: ["ignore", "pipe", "inherit"], env: { ...process.env, KESTROW_SERVE_LOG: "1" } });
    this.url = await new Promise<string>((resolve, reject) => {
      let rest = "";
      server.stdout!.on("data", (d) => {
        rest += String(d);
        const lines = rest.split("\n");
        rest = lines.pop()!;
        for (const line of lines) if (line.startsWith("http://")) resolve(line.trim()); else this.requests.push(line);
      });
      server.once("exit", () => reject(new Error("serve.mjs ended")));
    });
    this.port = Number(new URL(this.url).port);
    this.server = server;
  }

  async stop(): Promise<void> {
    const server = this.server;
    this.server = null;
    if (!server || server.exitCode !== null) return;
    const ended = new Promise((resolve) => server.once("exit", resolve));
    server.kill();
    await ended;
  }
}
