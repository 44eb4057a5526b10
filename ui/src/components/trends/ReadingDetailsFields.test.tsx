import { describe, expect, it } from "vitest";
import { useState } from "react";
import { fireEvent, render, screen } from "@testing-library/react";
import { ReadingDetailsFields, localTimeNow } from "./ReadingDetailsFields";
import { vital } from "../../testing/fake-core";
import type { Reading } from "./reading";

describe("reading details fields", () => {
  it("edit the time and context of the draft", () => {
    let latest: Reading | null = null;
    function Host() {
      const [draft, setDraft] = useState<Reading>({ ...vital(), time: "07:05", context: "" });
      latest = draft;
      return <ReadingDetailsFields vital={draft} onChange={setDraft} />;
    }
    const { container } = render(<Host />);
    const time = container.querySelector('input[type="time"]') as HTMLInputElement;
    expect(time.value).toBe("07:05");
    fireEvent.change(time, { target: { value: "21:30" } });
    fireEvent.change(screen.getByLabelText("测量情境"), { target: { value: "fasting" } });
    expect(latest).toMatchObject({ time: "21:30", context: "fasting" });
  });

  it("proposes the local time of day", () => {
    expect(localTimeNow(new Date(2026, 11, 16, 7, 5))).toBe("07:05");
  });
});
