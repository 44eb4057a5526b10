// How long the vitals page takes to draw ten years of daily measurements
// (3,650 rows) for one member, from the list's arrival to the drawn page.
import { bench, describe } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { VitalsPage } from "./VitalsPage";
import { installFakeCore, vital } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";
import type { VitalSign } from "../../types";

function tenYears(): VitalSign[] {
  const start = Date.UTC(2015, 0, 1);
  return Array.from({ length: 3650 }, (_, day) =>
    vital({
      id: `v${day}`,
      date: new Date(start + (3649 - day) * 86_400_000).toISOString().slice(0, 10),
      height: 170 + (day % 10) / 10,
      weight: 65.25,
      systolic: 110 + (day % 20),
      diastolic: day % 3 === 0 ? null : 75,
      heart_rate: 60 + (day % 30),
      blood_sugar: 5.6,
      notes: day % 7 === 0 ? "饭后测量" : "",
    }),
  );
}

describe("vitals page with 3,650 measurements", () => {
  const list = tenYears();
  bench(
    "first draw",
    async () => {
      installFakeCore({ get_vitals: () => list });
      usePageStore.setState({ currentMemberId: "m1" });
      render(<VitalsPage />);
      await act(async () => {});
      if (document.querySelectorAll("[role=listitem]").length === 0) throw new Error("no rows drawn");
      cleanup();
    },
    { iterations: 10, warmupIterations: 2 },
  );
});
