import { describe, expect, it } from "vitest";
import { useState } from "react";
import { fireEvent, render, screen } from "@testing-library/react";
import { ReadingDetailsFields, localTimeNow } from "./ReadingDetailsFields";
import { vital } from "../../testing/fake-core";
import type { Reading } from "./reading";

describe("reading details fields", () => {
  it("edit time, context, temperature and SpO₂ of the draft", () => {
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
    fireEvent.change(screen.getByLabelText("体温（°C）"), { target: { value: "38.55" } });
    fireEvent.change(screen.getByLabelText("血氧（%）"), { target: { value: "96.6" } });
    expect(latest).toMatchObject({ time: "21:30", context: "fasting", temperature: 38.55, oxygen_saturation: 96 });
    fireEvent.change(screen.getByLabelText("体温（°C）"), { target: { value: "" } });
    expect(latest!.temperature).toBeNull();
  });

  it("proposes the local time of day", () => {
    expect(localTimeNow(new Date(2026, 11, 16, 7, 5))).toBe("07:05");
  });
});
